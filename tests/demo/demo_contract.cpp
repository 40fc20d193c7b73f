/*
 * Checks the demo service's JSON answers against tables of records that give each key's type,
 * whether it may be null, and which values it may take. The constants come first and refer to one
 * another by address, with nested records above the ones that use them. The table in answers()
 * ties a method and route to the envelope around such a record, and contractOf() chooses between
 * that entry, the contract of a refusal code and a plain envelope. One recursive Walk then goes
 * through answer and contract together. Run by check() it collects breaches, run by pictures() it
 * collects picture addresses.
 */
#include "demo_contract.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

namespace demo_contract {

namespace {

using T = Type;

// ---- the records ----

// Every envelope code the service answers with: success, a new device's second verification,
// an order not paid yet, the forced-offline notice, and a refusal with its message.
const std::vector<Json> kCodes{200, 110, 201, 401, 500};
// The comparison is between JSON values, so a JSON true or the text "1" does not count as the flag
// 1. Where a flag is typed as a number rather than an integer, as payStatus is, 1.0 also equals 1.
const std::vector<Json> kFlags{0, 1};

// A field reads as key, type, whether null is a breach, the allowed values and, for a record or
// list, the record nested in it. Types are strict: integral is a text here while coupons is an
// integer, so an integral sent as the number 5 is a breach.
const Record kUserInfo{"user",
                       {{"id", T::text, true},
                        {"userNo", T::text},
                        {"createTime", T::time},
                        {"updateTime", T::time},
                        {"userName", T::text},
                        {"userIcon", T::text},
                        {"mobile", T::text, true},
                        {"userNick", T::text},
                        {"email", T::text},
                        {"birthday", T::text},
                        {"address", T::text},
                        {"gender", T::integer},
                        {"inviter", T::integer},
                        {"wechat", T::text},
                        {"qq", T::text},
                        {"weibo", T::text},
                        {"status", T::integer},
                        {"redEnvelope", T::integer},
                        {"coupons", T::integer},
                        {"integral", T::text},
                        {"isCheckEmail", T::integer, true, kFlags},
                        {"secondVerifyStatus", T::integer, true, kFlags}}};
// The log-in routes of the table share this record, so a key added here is demanded of the
// password, SMS, e-mail, new-device and e-mail-check log-ins alike.
const Record kSession{"session",
                      {{"token", T::text, true}, {"isWeakPwd", T::integer, true, kFlags}}};
// No route names this record. It is reached through refusal() when the envelope's code is 110,
// whichever route was asked.
const Record kNewDevice{
    "new device",
    {{"isCheckEmail", T::integer, true, kFlags}, {"mobile", T::text, true}, {"email", T::text}}};
const Record kCodeSent{"code sent",
                       {{"isCheckEmail", T::integer, true, kFlags}, {"email", T::text}}};
const Record kUnbind{"unbind", {{"unbindCode", T::text, true}}};
// Reached through refusal() for code 401, where the whole data may also be null. Once there is an
// object, its outType has to be an integer.
const Record kOffline{
    "offline",
    {{"outType", T::integer, true}, {"clientType", T::integer}, {"deviceName", T::text}}};
const Record kVersion{"version", {{"now", T::any}}};

// The account pages: trusted devices, their log-ins, login events.
const Record kTrustedDevice{"trusted device",
                            {{"id", T::text, true},
                             {"deviceNo", T::text, true},
                             {"deviceName", T::text, true},
                             {"clientType", T::integer, true, {1, 2, 3, 4, 5}},
                             {"isOnLine", T::integer, true, kFlags},
                             {"createTime", T::isoTime, true},
                             {"lastTime", T::isoTime, true},
                             {"lastProvince", T::text},
                             {"lastCity", T::text}}};
const Record kDeviceLogin{
    "device log-in", {{"province", T::text}, {"city", T::text}, {"createTime", T::isoTime, true}}};
// Type 1 is a log-in and 2 a log-out, and a third code would need adding here before the service
// may send it. The times of the account pages are in the ISO form, so a plain "2024-05-01
// 08:00:00" is a breach here although it is right for a phone or an order.
const Record kLoginEvent{"login event",
                         {{"loginType", T::integer, true, {1, 2}},
                          {"ipAddr", T::text},
                          {"mac", T::text},
                          {"os", T::text},
                          {"createTime", T::isoTime, true}}};
const Record kHelpArticle{"help article",
                          {{"title", T::text, true}, {"contentUrl", T::text, true}}};
// childHelps has to be a list but may be empty: a group without articles answers [], not null.
const Record kHelpGroup{"help group",
                        {{"title", T::text, true},
                         {"contentUrl", T::text, true},
                         {"childHelps", T::list, true, {}, &kHelpArticle}}};

// Phones, groups, connection data, model lists.
const std::vector<Json> kSuppliers{"lumoyun", "baiduyun", "zijieyun"};
// The identifiers are not of one kind: id, groupId and cloudId are texts, while authorizedId,
// uphoneId and orderDetailId are integers. aliasSupplierCode accepts one value more than
// supplierCode, so its list is written out instead of using kSuppliers. The flags given false
// before kFlags may be null, but a value that is present still has to be 0 or 1.
const Record kDevice{
    "device",
    {{"createTime", T::time},
     {"updateTime", T::time},
     {"id", T::text, true},
     {"userId", T::text},
     {"authorizedId", T::integer},
     {"name", T::text, true},
     {"code", T::text, true},
     {"groupId", T::text, true},
     {"type", T::text},
     {"skuId", T::text},
     {"spuId", T::text},
     {"cloudId", T::text, true},
     {"uphoneId", T::integer},
     {"accessType", T::integer},
     {"isAuthorizedOperate", T::integer, false, kFlags},
     {"status", T::integer},
     {"seconds", T::integer},
     {"endTime", T::time, true},
     {"mark", T::text},
     {"sort", T::integer},
     {"categoryCode", T::text},
     {"supplierCode", T::text, true, kSuppliers},
     {"aliasSupplierCode", T::text, true, {"lumoyun", "baiduyun", "zijieyun", "huaweiyun"}},
     {"orderId", T::text},
     {"orderDetailId", T::integer},
     {"authType", T::integer, true, {0, 1, 2}},
     {"freezeStatus", T::integer, false, kFlags},
     {"cloudStatus", T::integer},
     {"uuid", T::text},
     {"nickName", T::text},
     {"cityId", T::integer},
     {"hasRoot", T::integer, false, kFlags},
     {"now", T::time, true},
     {"categoryId", T::text},
     {"endDateSort", T::integer},
     {"connect", T::integer},
     {"icon", T::text},
     {"channel", T::text},
     {"serial", T::text},
     {"screen", T::text},
     {"serveIp", T::text},
     {"serverUrl", T::text},
     {"brixCloudPhoneDisplay", T::text},
     {"price", T::number},
     {"isMacro", T::integer, false, kFlags},
     {"isBindIp", T::integer, false, kFlags},
     {"shiftTime", T::time}}};
// After the fields come true for an exact key set, an empty list of distinct keys, and the rule
// that at most one element of a list has isDefault 0. Two groups with 0 make one breach on the
// list as a whole; a list without any default group passes, since the rule sets no minimum.
const Record kGroup{"group",
                    {{"createTime", T::time},
                     {"updateTime", T::time},
                     {"id", T::text, true},
                     {"name", T::text, true},
                     {"userId", T::text},
                     {"parentId", T::integer},
                     {"sort", T::integer},
                     {"status", T::integer},
                     {"supplierCode", T::text},
                     {"categoryId", T::integer},
                     // 0 marks the default group, any other value an ordinary one.
                     {"isDefault", T::integer, true, kFlags},
                     {"userProducts", T::text},
                     {"userProductCount", T::integer}},
                    true,
                    {},
                    {{"isDefault", 0}}};
// The nesting of brands ends here: mobileBrandList is of any type in a model, while in a brand it
// is a list of these models. A model is identified by paasBrandId, a brand by id.
const Record kModel{"model",
                    {{"paasBrandId", T::text, true},
                     {"brandName", T::text, true},
                     {"propertyName", T::text},
                     {"brandLevel", T::integer},
                     {"parentId", T::integer},
                     {"sort", T::integer},
                     {"status", T::integer},
                     {"deleted", T::integer},
                     {"createTime", T::time},
                     {"updateTime", T::time},
                     {"mobileBrandList", T::any}}};
const Record kBrand{"brand",
                    {{"id", T::text, true},
                     {"brandName", T::text, true},
                     {"brandLevel", T::integer},
                     {"parentId", T::any},
                     {"sort", T::integer},
                     {"status", T::integer},
                     {"deleted", T::integer},
                     {"createTime", T::time},
                     {"updateTime", T::time},
                     {"mobileBrandList", T::list, true, {}, &kModel}}};
const Record kManufacturer{"manufacturer",
                           {{"id", T::integer, true}, {"brandName", T::text, true}}};
// The closing false turns off the search for unknown keys, so further keys in such an object are
// no breach. The keys named here still have to be present.
const Record kRandomModel{
    "random model", {{"brandId", T::text, true}, {"brandName", T::text}}, false};
const Record kRandomBrand{
    "random brand",
    {{"id", T::text}, {"brandName", T::text}, {"children", T::list, true, {}, &kRandomModel}},
    false};
const Record kControlEndpoint{
    "control endpoint", {{"controlIp", T::text, true}, {"controlPort", T::integer, true}}, false};
const Record kControl{
    "control", {{"controlInfoList", T::list, true, {}, &kControlEndpoint}}, false};
const Record kResultInfo{
    "connection",
    {{"sessionId", T::text, true}, {"controlList", T::list, true, {}, &kControl}},
    false};
// The records nest four deep, and a breach names the whole way down. A text sent as a port is
// reported at data[0].resultInfo.controlList[0].controlInfoList[0].controlPort. Keys beyond the
// named ones pass at each of these levels, because each record ends in false.
const Record kConnection{"connection data",
                         {{"upId", T::text, true},
                          {"cmNo", T::text, true},
                          {"resultInfo", T::record, true, {}, &kResultInfo}},
                         false};
const Record kBanner{"banner",
                     {{"id", T::any},
                      {"activityUrl", T::text},
                      {"activityCode", T::text},
                      {"bannerPcImgUrl", T::picture},
                      {"popUpUrl", T::text}},
                     false};
const Record kActivity{
    "activity", {{"jumpUrl", T::text}, {"mark", T::text}, {"activitySkuIds", T::text}}, false};
const Record kClipboardRow{"clipboard row",
                           {{"fileType", T::integer, true, kFlags},
                            {"content", T::text},
                            {"fileName", T::text},
                            {"fileUrl", T::text},
                            {"createTime", T::time, true}}};

// Authorisations, transfers, scheduled restarts.
const Record kAuthorisation{
    "authorisation",
    {{"createTime", T::time},   {"updateTime", T::time},  {"id", T::text, true},
     {"authId", T::text},       {"authMobile", T::text},  {"authName", T::text},
     {"authedId", T::text},     {"authedName", T::text},  {"endTime", T::time},
     {"repayTime", T::time},    {"authEndTime", T::time}, {"hour", T::integer},
     {"productId", T::text},    {"status", T::integer},   {"productName", T::text},
     {"authedMobile", T::text}, {"productType", T::text}, {"authedProductId", T::text},
     {"spuId", T::text},        {"optImgUrl", T::text}}};
const Record kTransfer{"transfer",
                       {{"id", T::text, true},
                        {"shiftNo", T::text},
                        {"userId", T::text},
                        {"shiftUserId", T::text},
                        {"cloudCount", T::integer},
                        {"upIds", T::text},
                        {"createTime", T::time},
                        {"shiftMobile", T::text}}};
// Shared by the phones of a transfer and those of a scheduled restart. upIcon is typed as a
// picture, so pictures() gathers it as well.
const Record kTaskPhone{
    "phone of a transfer or task",
    {{"id", T::text, true}, {"upIcon", T::picture}, {"upName", T::text}, {"upCode", T::text}}};
// The counts are numbers, not integers, so 5 and 5.0 both pass here, whereas an integer field
// would refuse 5.0.
const Record kRestartTask{"scheduled restart",
                          {{"id", T::text, true},
                           {"userId", T::text},
                           {"status", T::number},
                           {"restartDate", T::time},
                           {"createDate", T::time},
                           {"updateDate", T::time},
                           {"batchNumber", T::text},
                           {"count", T::number},
                           {"totalNum", T::number},
                           {"circulateNum", T::number},
                           {"deviceNum", T::number},
                           {"hourDate", T::number},
                           {"minuteDate", T::number},
                           {"secondDate", T::number}}};

// Goods. Every picture a purchase page shows is served.
const Record kGame{"game",
                   {{"id", T::text, true},
                    {"name", T::text, true},
                    {"coverUrl", T::picture, true},
                    {"status", T::number},
                    {"appType", T::text},
                    {"supplierCode", T::any},
                    {"goodsSpuId", T::text},
                    {"sort", T::any},
                    {"goodsSpuName", T::any},
                    {"createTime", T::any},
                    {"updateTime", T::any}}};
// The picture type does two jobs: it checks the form of imgUrl and makes pictures() return the
// address. Typed as a text, the address would no longer be gathered.
const Record kFeature{"feature",
                      {{"id", T::text, true},
                       {"name", T::text},
                       {"imgUrl", T::picture, true},
                       {"url", T::text},
                       {"type", T::text},
                       {"description", T::text, true},
                       {"qqGroupUrl", T::any},
                       {"sort", T::any},
                       {"status", T::number},
                       {"createTime", T::any},
                       {"updateTime", T::text}}};
// Used as the goodsSkuActivity of a package, which may be null as a whole. When the object is
// there, each of these keys has to be in it, even for a promotion that is not running.
const Record kSkuActivity{"package promotion",
                          {{"id", T::integer},
                           {"skuId", T::integer},
                           {"isBuyActivityStart", T::integer},
                           {"isBuyApp", T::integer},
                           {"buyAppStartDate", T::time},
                           {"buyAppEndDate", T::time},
                           {"buyAppBuyAmount", T::integer},
                           {"buyAppMachineOrSeconds", T::integer},
                           {"buyAppPresentedNumber", T::integer},
                           {"buyAppSlogan", T::text},
                           {"isBuyPc", T::integer},
                           {"buyPcStartDate", T::time},
                           {"buyPcEndDate", T::time},
                           {"buyPcBuyAmount", T::integer},
                           {"buyPcMachineOrSeconds", T::integer},
                           {"buyPcPresentedNumber", T::integer},
                           {"buyPcSlogan", T::text},
                           {"isRenewalActivityStart", T::integer},
                           {"isRenewalApp", T::integer},
                           {"renewalAppStartDate", T::time},
                           {"renewalAppEndDate", T::time},
                           {"renewalAppPresentedSeconds", T::integer},
                           {"renewalAppSlogan", T::text},
                           {"isRenewalPc", T::integer},
                           {"renewalPcStartDate", T::time},
                           {"renewalPcEndDate", T::time},
                           {"renewalPcPresentedSeconds", T::integer},
                           {"renewalPcSlogan", T::text},
                           {"isDelete", T::integer}}};
// isDefault is the text "0" or "1" here, unlike the integer isDefault of a group, so the number 1
// is a breach. The amounts that may not be null are basePrice and lowPrice, along with seconds;
// price may be of any type.
const Record kSku{"package",
                  {{"createTime", T::time},
                   {"updateTime", T::time},
                   {"id", T::text, true},
                   {"skuNo", T::any},
                   {"skuName", T::any},
                   {"price", T::any},
                   {"basePrice", T::number, true},
                   {"stock", T::number},
                   {"spuId", T::text},
                   {"status", T::number},
                   {"categoryId", T::any},
                   {"supplierId", T::any},
                   {"slogan", T::text},
                   {"description", T::any},
                   {"label", T::any},
                   {"isDefault", T::text, false, {"0", "1"}},
                   {"salesStatus", T::any},
                   {"coverUrl", T::picture},
                   {"values", T::any},
                   {"seconds", T::number, true},
                   {"spuNo", T::text},
                   {"nickName", T::text, true},
                   {"goodsName", T::text},
                   {"productType", T::text},
                   {"lowPrice", T::number, true},
                   {"saleNumber", T::number},
                   {"sort", T::any},
                   {"isFirstCan", T::text},
                   {"isActivity", T::number},
                   {"isGift", T::number},
                   {"isProxyIncome", T::number},
                   {"giftTotal", T::any},
                   {"isProxy", T::number},
                   {"title", T::any},
                   {"guardWire", T::number},
                   {"goodsSkuActivity", T::record, false, {}, &kSkuActivity},
                   {"googleSkuId", T::text},
                   {"currencyCode", T::text},
                   {"currencySymbol", T::text},
                   {"saleNumberSpecial", T::integer},
                   {"purchaseDisplay", T::integer, false, kFlags},
                   {"renewalDisplay", T::integer, false, kFlags}}};
// One system version of a phone line, listed by its supplierName: no two read the same.
const Record kCategory{"system version",
                       {{"id", T::text, true},
                        {"mobileLevel", T::number},
                        {"mobileType", T::number},
                        {"supplierId", T::text},
                        {"supplierName", T::text, true},
                        {"supplierCode", T::text},
                        {"systemVersion", T::text, true},
                        {"supplierCodeAcronym", T::any},
                        {"platform", T::text},
                        {"memory", T::text},
                        {"cpu", T::text},
                        {"cpuCore", T::text},
                        {"disk", T::text},
                        {"resolution", T::text},
                        {"createTime", T::time},
                        {"updateTime", T::time},
                        {"status", T::number},
                        {"isRestrict", T::any},
                        {"skuList", T::list, true, {}, &kSku},
                        {"games", T::list, true, {}, &kGame},
                        {"param", T::list, true, {}, &kFeature},
                        {"slogan", T::text},
                        {"sloganPc", T::text}},
                       true,
                       {"supplierName", "systemVersion"}};
// categories has to be a list, while the line's own games and param may be null, since those lists
// also stand in each system version. The rule that versions read differently is applied to one
// categories list at a time, so two phone lines may both have a version of the same name.
const Record kSpu{"phone line",
                  {{"createTime", T::time},
                   {"updateTime", T::time},
                   {"id", T::text, true},
                   {"name", T::text, true},
                   {"code", T::text},
                   {"parentId", T::text},
                   {"level", T::number},
                   {"sort", T::number},
                   {"status", T::number},
                   {"title", T::text},
                   {"description", T::any},
                   {"slogan", T::text},
                   {"nickName", T::text},
                   {"supplierCode", T::text},
                   {"proxyOpen", T::number},
                   {"functions", T::any},
                   {"guardWire", T::number},
                   {"backgroundColour", T::text},
                   {"backgroundImgUrl", T::picture},
                   {"iconImgUrl", T::picture, true},
                   {"optImgUrl", T::picture},
                   {"stock", T::number},
                   {"saleNumber", T::number},
                   {"internetSpeed", T::text},
                   {"spuType", T::text},
                   {"abbr", T::text},
                   {"categories", T::list, true, {}, &kCategory},
                   {"games", T::list, false, {}, &kGame},
                   {"param", T::list, false, {}, &kFeature},
                   {"functionIds", T::any}}};
// The top of the goods tree: a supplier holds phone lines, these hold system versions, and these
// hold packages, games and features. One answer of the goods route is walked through all of these
// levels.
const Record kSupplier{"supplier",
                       {{"supplierName", T::text},
                        {"code", T::text},
                        {"supplierCode", T::text},
                        {"isSlogan", T::text},
                        {"sloganPc", T::text},
                        {"spus", T::list, true, {}, &kSpu}}};

// Orders and redeemed codes.
const Record kSubmitted{"submitted order",
                        {{"orderNo", T::text, true},
                         {"orderId", T::text, true},
                         {"price", T::number, true},
                         {"timout", T::number}}};
const Record kPayment{"payment", {{"orderStatus", T::number}, {"url", T::text, true}}};
// This describes a success only. An answer with code 201 on the same route goes through refusal()
// and is not asked for an orderStatus.
const Record kOrderState{"order state", {{"orderStatus", T::number, true}}};
// id and orderId are numbers in a line, while the order around it has its id as a text. The two do
// not compare equal as JSON values.
const Record kOrderLine{"order line",
                        {{"createTime", T::time},
                         {"updateTime", T::time},
                         {"id", T::number, true},
                         {"orderId", T::number, true},
                         {"skuId", T::number},
                         {"logo", T::text},
                         {"name", T::text},
                         {"title", T::any},
                         {"productId", T::any},
                         {"validityTime", T::any},
                         {"price", T::number},
                         {"totalPrice", T::number},
                         {"originalPrice", T::number},
                         {"goodsStatus", T::any},
                         {"status", T::number},
                         {"goodsCount", T::number},
                         {"couponPrice", T::number},
                         {"couponId", T::any},
                         {"userProductId", T::any},
                         {"upgradeSurplusPrice", T::any},
                         {"surplusPrice", T::any},
                         {"endTime", T::any},
                         {"upgradeCategoryId", T::any},
                         {"originalCategoryId", T::any}}};
// orderStatus may be 0, 1 or -1 and has to be there; payType and payStatus may be null but are
// limited when they have a value. ordersDetailList may be null too, and otherwise each of its
// elements is checked as an order line.
const Record kOrder{"order",
                    {{"createTime", T::time, true},
                     {"updateTime", T::time},
                     {"id", T::text, true},
                     {"orderNo", T::text, true},
                     {"userId", T::text},
                     {"orderStatus", T::number, true, {0, 1, -1}},
                     {"payType", T::number, false, {1, 2}},
                     {"payStatus", T::number, false, kFlags},
                     {"orderType", T::text},
                     {"productType", T::text},
                     {"originalPrice", T::number},
                     {"totalPrice", T::number},
                     {"logo", T::text},
                     {"name", T::text},
                     {"channerId", T::any},
                     {"title", T::any},
                     {"description", T::any},
                     {"mark", T::any},
                     {"address", T::any},
                     {"phone", T::any},
                     {"couponPrice", T::number},
                     {"expireTime", T::time},
                     {"goodsCategoryId", T::number},
                     {"timout", T::any},
                     {"ordersDetailList", T::list, false, {}, &kOrderLine},
                     {"beforeUpgrading", T::any},
                     {"afterUpgrading", T::any},
                     {"upgradingNum", T::number},
                     {"price", T::number},
                     {"goodsCount", T::number},
                     {"activityFreeNumber", T::number},
                     {"activityFreeSeconds", T::number}}};
// Every column of the redemption history has its value.
const Record kRedeemed{"redeemed code",
                       {{"exchangeCode", T::text, true},
                        {"goodsName", T::text, true},
                        {"codeNo", T::text, true},
                        {"exchangeTime", T::isoTime, true},
                        {"exchangeType", T::integer, true, kFlags}}};

// The cloud disk.
const Record kCloudFile{"cloud file",
                        {{"id", T::text, true},
                         {"appName", T::text},
                         {"appStore", T::text},
                         {"versionName", T::text},
                         {"imgUrl", T::text},
                         {"fileUrl", T::text},
                         {"fileMd5", T::text},
                         {"storage", T::number},
                         {"status", T::number},
                         {"fileType", T::number, false, {1, 2, 3}}}};
// The keys differ from those of kCloudFile, so neither record can stand in for the other:
// versionCode, createTime, hwFileUrl, fileName, fileId and fileMd5List are named only here. The
// type codes 1, 2 and 3 are the same in both.
const Record kStoredFile{"stored file",
                         {{"id", T::text, true},
                          {"appName", T::text},
                          {"appStore", T::text},
                          {"versionName", T::text},
                          {"versionCode", T::integer},
                          {"createTime", T::time},
                          {"imgUrl", T::any},
                          {"fileUrl", T::text},
                          {"hwFileUrl", T::text},
                          {"storage", T::number},
                          {"fileMd5", T::text},
                          {"fileName", T::text},
                          {"fileType", T::number, false, {1, 2, 3}},
                          {"fileId", T::any},
                          {"fileMd5List", T::any}}};
const Record kStorage{"storage", {{"storageTotal", T::number, true}, {"storage", T::number, true}}};

// ---- the answers ----

Field code() { return {"code", T::integer, true, kCodes}; }
// Demanded of successes and refusals alike, since each envelope is built with it: a null msg is a
// breach even beside code 200.
Field msg() { return {"msg", T::text, true}; }

// {code, msg, data}: data is the record, the list of records, or null.
Record envelope(Field data) { return {"envelope", {code(), msg(), std::move(data)}}; }
// The envelope keeps the address of item, not a copy, so item has to outlive it. The constants
// above do; a temporary passed here would leave a dangling pointer in the static table. With
// required false the data may be null, but the key itself still has to be present.
Record withData(const Record& item, bool required = true) {
  return envelope({"data", T::record, required, {}, &item});
}
// An answer without elements has to send an empty list, as null data is a breach here. The address
// of item is kept, as in withData().
Record withList(const Record& item) { return envelope({"data", T::list, true, {}, &item}); }
// A page of a list: {code, msg, total, data}.
Record paged(const Record& item) {
  // total only has to be an integer and is not compared with the length of data, as a page of 10
  // may belong to a list of 50.
  return {"page", {code(), msg(), {"total", T::integer, true}, {"data", T::list, true, {}, &item}}};
}
// The list answers that carry rows: {total, data, rows, code, msg}.
Record withRows(const Record& item, bool total = true) {
  // The fields are appended one by one because total is optional in the contract itself. With
  // total false the key is not named at all, which differs from a field that may be null: that one
  // would still have to be present.
  Record answer{"list", {}};
  if (total) answer.fields.push_back({"total", T::integer, true});
  answer.fields.push_back({"data", T::list, true, {}, &item});
  // Typed as any, so nothing inside rows is looked at; the elements are checked under data.
  answer.fields.push_back({"rows", T::any});
  answer.fields.push_back(code());
  answer.fields.push_back(msg());
  return answer;
}

// The key is the method, one space and the route without its query, and it has to match exactly. A
// route that is not found here is taken for one without records, so check() then reports its data
// as unexpected. Of two entries with the same key the map keeps the first and drops the other
// silently.
const std::map<std::string, Record>& answers() {
  // Built at the first call and kept from then on, so references to its records stay good for
  // callers such as contractOf().
  static const std::map<std::string, Record> table{
      // Accounts.
      {"GET /api/getVersion", withData(kVersion)},
      {"GET /api/user/info", withData(kUserInfo)},
      {"POST /api/login/v2", withData(kSession)},
      {"POST /api/smsLogin/v2", withData(kSession)},
      {"POST /api/emailLogin", withData(kSession)},
      {"POST /api/newDevice/smsLogin", withData(kSession)},
      {"POST /api/loginEmailCheck", withData(kSession)},
      {"GET /api/public/sms/send/login/v3", withData(kCodeSent)},
      {"GET /api/public/reset/pwd/code", withData(kCodeSent)},
      {"POST /api/user/email/unbind/check", withData(kUnbind)},
      {"GET /api/user/login/device/page", paged(kTrustedDevice)},
      {"GET /api/user/login/device/detail/page", paged(kDeviceLogin)},
      {"GET /api/user/login/info/page", paged(kLoginEvent)},
      {"GET /api/help/get/helpContent", withList(kHelpGroup)},
      // Phones and groups.
      {"GET /api/userProduct/rewShiftList", withList(kDevice)},
      {"GET /api/mobileGroup/list", withRows(kGroup)},
      {"POST /api/phone/connect/phone/yhBatchV2", withList(kConnection)},
      {"POST /api/sys/activity/v2/queryPictureList", withList(kBanner)},
      {"POST /api/sys/activity/v2/queryActivityV2List", withList(kActivity)},
      {"GET /api/mobileBrand/lumo/listPc", withList(kBrand)},
      {"GET /api/userProduct/selectPodProperty", withList(kBrand)},
      {"GET /api/mobileBrand/bd/list", withList(kManufacturer)},
      {"GET /api/mobileBrand/lumo/list", withList(kRandomBrand)},
      {"GET /api/phone/cloud/paste", withList(kClipboardRow)},
      // Authorisations, transfers, scheduled restarts.
      {"GET /api/userProduct/authorizeRecordV2PC", paged(kAuthorisation)},
      {"GET /api/userProduct/shift/page", withRows(kTransfer)},
      {"GET /api/userProduct/shift/detail/page", paged(kTaskPhone)},
      {"GET /api/userProduct/custom/restart/list/v2", withList(kRestartTask)},
      {"GET /api/userProduct/custom/restart/userProductList", paged(kTaskPhone)},
      // Goods, orders, redeemed codes.
      {"GET /api/goods/v3/goods/allInfoCategoryPC", withList(kSupplier)},
      {"POST /api/v2/order/submitBuy", withData(kSubmitted)},
      {"POST /api/v2/order/submitRenewal", withData(kSubmitted)},
      {"POST /api/order/getOrderStr", withData(kPayment)},
      {"POST /api/order/getOrderState", withData(kOrderState)},
      {"GET /api/order/list", withRows(kOrder)},
      {"GET /api/productCode/list", paged(kRedeemed)},
      // The cloud disk.
      {"GET /api/cloudDisk/userFile/page", withRows(kCloudFile, false)},
      // Null when no file has the MD5 yet.
      {"GET /api/cloudDisk/getCloudDiskFile", withData(kStoredFile, false)},
      {"GET /api/cloudDisk/sumStorage", withData(kStorage)},
  };
  return table;
}

// What a refusal carries: the second verification's data for 110, the forced-offline notice's
// (or null) for 401, nothing otherwise.
Record refusal(const Json& answerCode) {
  if (answerCode == 110) return withData(kNewDevice);
  // The false lets a 401 come without a notice, as null data; a notice that is present is checked
  // in full.
  if (answerCode == 401) return withData(kOffline, false);
  // Codes outside kCodes arrive here too. A 404, for example, gets this envelope, and its code
  // field then reports that 404 is none of the allowed values.
  return envelope({"data", T::any});
}

// ---- checking ----

// Whether the text is a real date and time written by the pattern, where 'd' stands for a
// digit and every other character for itself ("dddd-dd-dd dd:dd:dd").
bool timeOfForm(const std::string& text, const std::string& pattern) {
  // Equal lengths come first because the loop indexes the pattern by the text's positions, and the
  // fixed offsets further down need the full stamp.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  using namespace std::chrono;
  // The loop above has already proved digits at the positions read below, so std::stoi has no text
  // to throw on. A new pattern has to keep the year at 0, the month at 5, the day at 8, the hour
  // at 11, the minute at 14 and the second at 17.
  const auto number = [&text](std::size_t at, std::size_t length) {
    return std::stoi(text.substr(at, length));
  };
  // The form alone would let impossible dates through. For 2023-02-29 each character fits, but
  // ok() is false because 2023 has no such day.
  const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                            day{static_cast<unsigned>(number(8, 2))}};
  // Hours run from 0 to 23, minutes and seconds from 0 to 59. Both 24:00:00 and a leap second
  // written as 60 are refused.
  return date.ok() && number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 60;
}

bool plainTime(const std::string& text) { return timeOfForm(text, "dddd-dd-dd dd:dd:dd"); }

// The ISO form with milliseconds and a zone: "Z" or an offset "+hh:mm".
bool isoTime(const std::string& text) {
  const std::string stamp = "dddd-dd-ddTdd:dd:dd.ddd";
  // The length is tested first so that the stamp of 23 characters can be cut off whole.
  // timeOfForm() then checks its date and clock; the milliseconds only need to be three digits.
  if (text.size() < stamp.size() || !timeOfForm(text.substr(0, stamp.size()), stamp)) {
    return false;
  }
  const std::string zone = text.substr(stamp.size());
  // The offset is checked as a clock time on a made-up date: "+08:00" becomes "2000-01-01
  // 08:00:00" and passes, while "+8:00" is one character short and "+24:00" has no such hour. A
  // stamp without a zone leaves an empty string, whose zone[0] is the null character, and so is
  // refused.
  return zone == "Z" || ((zone[0] == '+' || zone[0] == '-') &&
                         timeOfForm("2000-01-01 " + zone.substr(1) + ":00", "dddd-dd-dd dd:dd:dd"));
}

// A picture's address on loopback: "http://127.0.0.1:PORT/" and a path.
bool loopbackPicture(const std::string& text) {
  const std::string host = "http://127.0.0.1:";
  if (text.rfind(host, 0) != 0) return false;
  const std::size_t slash = text.find('/', host.size());
  // Refuses an address without a path separator, one with no port between the colon and the slash,
  // and one with nothing after the slash.
  if (slash == std::string::npos || slash == host.size() || slash + 1 >= text.size()) return false;
  // The port has to be digits throughout, and no blank, tab or line break may stand anywhere in
  // the address.
  return std::all_of(text.begin() + host.size(), text.begin() + slash,
                     [](char c) { return c >= '0' && c <= '9'; }) &&
         text.find_first_of(" \t\n") == std::string::npos;
}

std::string shown(const Json& value) {
  std::string text = value.dump();
  // Keeps the breaches readable: a dump of 61 bytes or more is cut to 57 and three dots, 60 in
  // all, while one of exactly 60 stays whole.
  return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

// Goes through an answer and its contract side by side: record() hands each field to value(),
// which calls record() or list() again for nested data. The contracts refer only to records
// defined before them, so the depth is bounded by the contract and not by the answer. Either
// pointer may be null, which switches that kind of result off; the vectors belong to the caller.
struct Walk {
  std::vector<std::string>* breaches = nullptr;
  std::vector<std::string>* pictures = nullptr;

  void breach(const std::string& path, const std::string& what) const {
    if (breaches) breaches->push_back(path + ": " + what);
  }

  // Judges one value and reports at most one breach of its own: a wrong type returns at once, so
  // it is not also reported as a value that is not allowed. Nested records and lists add their own
  // breaches with longer paths.
  void value(const Json& v, const Field& field, const std::string& path) const {
    if (v.is_null()) {
      // required is about null only; an absent key is reported by record() before this method is
      // reached. Returning here also lets an optional null pass without its type or allowed values
      // being asked for.
      if (field.required) breach(path, "missing (null)");
      return;
    }
    switch (field.type) {
      case T::any:
        break;
      case T::text:
        if (!v.is_string()) return breach(path, "not a text: " + shown(v));
        break;
      case T::integer:
        // Stricter than the number case: 3.0 is a floating-point value in JSON and is refused
        // here, though it passes as a number.
        if (!v.is_number_integer()) return breach(path, "not an integer: " + shown(v));
        break;
      case T::number:
        if (!v.is_number()) return breach(path, "not a number: " + shown(v));
        break;
      case T::time:
        // The type is asked first because get would throw on anything but a string; the ISO and
        // picture cases keep the same order.
        if (!v.is_string() || !plainTime(v.get<std::string>())) {
          return breach(path, "not a time of the form yyyy-MM-dd HH:mm:ss: " + shown(v));
        }
        break;
      case T::isoTime:
        if (!v.is_string() || !isoTime(v.get<std::string>())) {
          return breach(path,
                        "not a time of the form yyyy-MM-ddTHH:mm:ss.SSS with a zone: " + shown(v));
        }
        break;
      case T::picture:
        if (!v.is_string() || !loopbackPicture(v.get<std::string>())) {
          return breach(path, "not a picture's address on loopback: " + shown(v));
        }
        // Reached only by well-formed addresses, so pictures() leaves out malformed ones and
        // check() is the one that reports them. Repeated addresses are kept.
        if (pictures) pictures->push_back(v.get<std::string>());
        break;
      case T::record:
        // items is dereferenced unasked, here and for lists, so each field of type record or list
        // has to name its nested record.
        return record(v, *field.items, path);
      case T::list:
        return list(v, *field.items, path);
    }
    // No allowed values means no limit. The comparison is by JSON value, so for a number field 1.0
    // matches an allowed 1.
    if (!field.allowed.empty() &&
        std::find(field.allowed.begin(), field.allowed.end(), v) == field.allowed.end()) {
      std::string allowed;
      for (const Json& a : field.allowed) allowed += (allowed.empty() ? "" : ", ") + a.dump();
      breach(path, shown(v) + " is none of " + allowed);
    }
  }

  // Reports wrong, missing and unknown keys of one object, and goes on after each so that one run
  // shows them all. Only a value that is no object ends the walk at once, since it has no keys to
  // compare.
  void record(const Json& v, const Record& r, const std::string& path) const {
    if (!v.is_object()) return breach(path, "not a " + r.name + " (an object): " + shown(v));
    std::set<std::string> known;
    for (const Field& field : r.fields) {
      known.insert(field.key);
      const std::string at = path + "." + field.key;
      // This test has to come before v[field.key], because reading an absent key of a constant
      // JSON object is undefined behaviour. The key is demanded even of fields that may be null.
      if (!v.contains(field.key)) {
        breach(at, "key missing from the " + r.name);
        continue;
      }
      value(v[field.key], field, at);
    }
    if (!r.exact) return;
    // The reverse direction: keys the answer has but the contract does not name. A key the service
    // adds is therefore reported until the record lists it, unless the record is marked as not
    // exact.
    for (const auto& [key, ignored] : v.items()) {
      if (!known.contains(key)) breach(path + "." + key, "not a key of the " + r.name);
    }
  }

  // Checks each element as a record first and then the rules that concern the list as a whole. An
  // empty list passes all of it.
  void list(const Json& v, const Record& item, const std::string& path) const {
    if (!v.is_array()) return breach(path, "not a list: " + shown(v));
    for (std::size_t i = 0; i < v.size(); ++i) {
      record(v[i], item, path + "[" + std::to_string(i) + "]");
    }
    // Each key is compared on its own, not as a combination: two system versions with different
    // supplierName but the same systemVersion are still a breach.
    for (const std::string& key : item.distinctInList) {
      std::set<std::string> seen;
      for (const Json& element : v) {
        // Elements that are no objects or lack the key were already reported by record() and would
        // only be reported twice.
        if (!element.is_object() || !element.contains(key)) continue;
        // Dumps keep the types apart, so the text "1" and the number 1 are different values. Three
        // equal values make two breaches, one for each repetition.
        if (!seen.insert(element[key].dump()).second) {
          breach(path, "two " + item.name + "s share the " + key + " " + shown(element[key]));
        }
      }
    }
    for (const auto& rule : item.atMostOneInList) {
      const auto& key = rule.first;
      const auto& marked = rule.second;
      // The object test guards value(), which throws on other types. An element without the key
      // yields null, which does not equal the marked value and so is not counted.
      const auto count = std::count_if(v.begin(), v.end(), [&](const Json& element) {
        return element.is_object() && element.value(key, Json()) == marked;
      });
      if (count > 1) {
        breach(path, std::to_string(count) + " " + item.name + "s have " + key + " " +
                         marked.dump() + "; one at most may");
      }
    }
  }
};

// Chooses by the code first and by the route second, so a refusal is never measured against the
// records of a success. The reference returned points into static storage and stays good after the
// call.
const Record& contractOf(const std::string& method, const std::string& route, const Json& answer) {
  // For routes the table does not know: code, msg and a data key that may be null. That data is
  // really null on success is tested apart, by noDataExpected().
  static const Record plain = envelope({"data", T::any, false, {}, nullptr});
  static std::map<int, Record> refusals;
  // An answer that is no object gives a null code here, because value() would throw on it. It then
  // falls through to the route's contract, where record() reports that it is no object.
  const Json answerCode = answer.is_object() ? answer.value("code", Json()) : Json();
  // A missing code or one sent as a text does not count as a refusal; the route's contract is used
  // and reports the code itself.
  if (answerCode != 200 && answerCode.is_number_integer()) {
    const int c = answerCode.get<int>();
    // One contract for each code is enough, as refusal() looks at nothing else. Later insertions
    // into a std::map do not move its elements, so references handed out earlier stay good.
    if (!refusals.contains(c)) refusals.emplace(c, refusal(answerCode));
    return refusals.at(c);
  }
  const auto found = answers().find(method + " " + route);
  return found == answers().end() ? plain : found->second;
}

// The plain envelope of the routes without records carries no data at all.
bool noDataExpected(const std::string& method, const std::string& route, const Json& answer) {
  const Json answerCode = answer.is_object() ? answer.value("code", Json()) : Json();
  // Only a success is meant: for other codes refusal() has already settled what data may be, such
  // as the second verification's record for 110.
  return answerCode == 200 && !answers().contains(method + " " + route);
}

}  // namespace

// Returns one line for each breach, starting with the method and route and followed by the way to
// the value, as in "GET /api/mobileGroup/list.data[0].isDefault". An empty result means the answer
// keeps its contract.
std::vector<std::string> check(const std::string& method, const std::string& route,
                               const Json& answer) {
  std::vector<std::string> breaches;
  Walk walk{&breaches, nullptr};
  const std::string path = method + " " + route;
  walk.record(answer, contractOf(method, route, answer), path);
  const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
  // The plain contract types data as any and would accept a record here, so this extra test makes
  // a new route with records fail until it has an entry in answers().
  if (noDataExpected(method, route, answer) && !data.is_null()) {
    walk.breach(path + ".data", "a route without records answers no data: " + shown(data));
  }
  return breaches;
}

// Makes the same walk as check() but with the breaches switched off, so a faulty answer yields
// fewer addresses and no message. The order is that of the contract's fields, not of the keys in
// the answer.
std::vector<std::string> pictures(const std::string& method, const std::string& route,
                                  const Json& answer) {
  std::vector<std::string> found;
  Walk walk{nullptr, &found};
  walk.record(answer, contractOf(method, route, answer), method + " " + route);
  return found;
}

// The entries are the table's keys, method included, such as "GET /api/order/list". They come in
// the map's sorted order, so the GET routes stand before the POST ones.
std::vector<std::string> routesWithRecords() {
  std::vector<std::string> routes;
  for (const auto& [route, ignored] : answers()) routes.push_back(route);
  return routes;
}

}  // namespace demo_contract
