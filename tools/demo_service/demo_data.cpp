/*
 * Builds the data the demo service starts with: seedState fills a State with two accounts and
 * everything they own, and goodsCatalogue builds the shop's product tree. Small builders return
 * complete JSON records with default values, and seedState then overwrites the fields that make a
 * record special. The phones come from a fixed table, and later steps pick them out of
 * state.phones by position, so the table's order matters and the phones must be in place before
 * the authorisations, restart task and clipboards. Seeded times are mostly offsets from the moment
 * of the call, which keeps states such as "two days left" true on each start.
 */
#include "demo_data.h"

#include <array>
#include <cstdio>
#include <random>

namespace demo_service {

namespace {

using namespace std::chrono_literals;

// A fixed 24 hours, not a calendar day: across a daylight-saving change, the local clock time of
// an offset in days moves by an hour.
constexpr auto kDay = 24h;

// Both seeded accounts go through here and so share one password and one security code; they
// differ in the values passed in.
Account account(const char* mobile, const char* userId, const char* nick, const char* email,
                int secondVerifyStatus) {
  Account made;
  made.mobile = mobile;
  made.password = kDemoPassword;
  made.userId = userId;
  made.nick = nick;
  made.email = email;
  made.securityCode = kFixedCode;
  made.secondVerifyStatus = secondVerifyStatus;
  return made;
}

// One line of the phone table below.
struct PhoneSeed {
  const char* name;
  // supplierCode: always the service's own "lumoyun", since the client lists no other phones
  const char* supplier;
  const char* alias;  // aliasSupplierCode: picks the client stack
  // Ends up in both the type and the nickName of the phone's record.
  const char* model;
  int group;  // index into the groups, 0 = default
  // Added to the current time to give the expiry, so a negative value makes a phone that has
  // already expired.
  Clock::duration left;
  // seedState compares this word with the ones it knows. A word without a branch there, such as
  // "online", "expiring" or "expired", leaves the default record as it is; for the last two, the
  // expiry time alone makes the difference.
  const char* state;  // what makes the phone stand out
};

// The row order is relied on: seedState takes rows 0, 5 to 8, 13 and 14 by index for
// authorisations, the transfer and the restart task, so a new row belongs at the end. The declared
// size must match the number of rows, because a row left out would hold null pointers, and
// seedState makes strings from them.
const std::array<PhoneSeed, 24> kPhones{{
    {"主力机", "lumoyun", "lumoyun", "Veyra V1", 0, 90 * kDay, "online"},
    {"备用机", "lumoyun", "lumoyun", "Veyra V1", 0, 60 * kDay, "root"},
    {"离线机", "lumoyun", "lumoyun", "Veyra V2 Pro", 0, 45 * kDay, "offline"},
    {"重启中", "lumoyun", "lumoyun", "Veyra V2 Pro", 1, 30 * kDay, "restarting"},
    {"冻结机", "lumoyun", "lumoyun", "Veyra V1", 1, 30 * kDay, "frozen"},
    {"已借出", "lumoyun", "lumoyun", "Veyra V2 Pro", 1, 40 * kDay, "lentOut"},
    {"借入可控", "lumoyun", "lumoyun", "Veyra V1", 1, 20 * kDay, "borrowedControl"},
    {"借入仅看", "lumoyun", "baiduyun", "Nova S3", 2, 20 * kDay, "borrowedView"},
    {"转移所得", "lumoyun", "huaweiyun", "Veyra V3", 2, 50 * kDay, "transferred"},
    {"两天到期", "lumoyun", "lumoyun", "Veyra V1", 2, 2 * kDay, "expiring"},
    {"五天到期", "lumoyun", "baiduyun", "Nova S3", 2, 5 * kDay, "expiring"},
    {"已过期", "lumoyun", "lumoyun", "Veyra V1", 2, -1 * kDay, "expired"},
    {"挂机01", "lumoyun", "baiduyun", "Nova S3", 3, 80 * kDay, "online"},
    {"挂机02", "lumoyun", "baiduyun", "Nova S5", 3, 80 * kDay, "scheduled"},
    {"挂机03", "lumoyun", "zijieyun", "Zeta Z8", 3, 80 * kDay, "scheduled"},
    {"挂机04", "lumoyun", "zijieyun", "Zeta Z8", 3, 70 * kDay, "bindIp"},
    {"挂机05", "lumoyun", "huaweiyun", "Veyra V3", 3, 70 * kDay, "online"},
    {"挂机06", "lumoyun", "lumoyun", "Veyra V2 Pro", 3, 15 * kDay, "online"},
    {"直播01", "lumoyun", "lumoyun", "Veyra V3", 4, 120 * kDay, "online"},
    {"直播02", "lumoyun", "baiduyun", "Nova S5", 4, 120 * kDay, "root"},
    {"直播03", "lumoyun", "zijieyun", "Zeta Z9", 4, 100 * kDay, "online"},
    {"直播04", "lumoyun", "lumoyun", "Veyra V3", 4, 100 * kDay, "bindIp"},
    {"直播05", "lumoyun", "baiduyun", "Nova S5", 4, 9 * kDay, "online"},
    {"直播06", "lumoyun", "lumoyun", "Veyra V1", 4, 200 * kDay, "online"},
}};

// PhoneSeed::group indexes this list, and the group's id is that index plus one: group 3 is "挂机"
// with id "4". The first entry is the one marked as default.
const std::array<const char*, 5> kGroupNames{"默认分组", "工作室", "账号养护", "挂机", "直播"};

// Fills three views of the same vendors in one pass, so their ids agree: the detailed two-level
// list, the short vendor-and-models list and the plain vendor list.
Json brandLists() {
  // Vendors and their models: the custom model change, the random one and the manual one.
  const std::array<std::pair<const char*, std::array<const char*, 3>>, 4> vendors{{
      {"Veyra", {"Veyra V1", "Veyra V2 Pro", "Veyra V3"}},
      {"Nova", {"Nova S3", "Nova S5", "Nova S7"}},
      {"Zeta", {"Zeta Z8", "Zeta Z9", "Zeta Z10"}},
      {"Orbit", {"Orbit A1", "Orbit A2", "Orbit A3"}},
  }};
  const std::string created = "2026-01-01 00:00:00";
  Json listPc = Json::array();
  Json randomList = Json::array();
  Json manufacturers = Json::array();
  int vendorIndex = 0;
  for (const auto& [vendor, models] : vendors) {
    ++vendorIndex;
    Json entries = Json::array();
    Json children = Json::array();
    int modelIndex = 0;
    for (const char* model : models) {
      ++modelIndex;
      // Vendor number times 100 plus model number, both counted from 1: the third model of the
      // second vendor, "Nova S7", gets "pb-203". The ids stay distinct as long as a vendor has
      // fewer than 100 models. Both model lists use this id, under different key names.
      const std::string paasId = "pb-" + std::to_string(vendorIndex * 100 + modelIndex);
      entries.push_back(Json{{"paasBrandId", paasId},
                             {"brandName", model},
                             {"propertyName", std::string(model) + " 标准配置"},
                             {"brandLevel", 2},
                             {"parentId", vendorIndex},
                             {"sort", modelIndex},
                             {"status", 1},
                             {"deleted", 0},
                             {"createTime", created},
                             {"updateTime", created},
                             {"mobileBrandList", nullptr}});
      children.push_back(Json{{"brandId", paasId}, {"brandName", model}});
    }
    // The vendor's id is text here and in the random list but a number in the manufacturers list,
    // and the models above point to it with a numeric parentId. Keep those types when changing the
    // ids.
    listPc.push_back(Json{{"id", std::to_string(vendorIndex)},
                          {"brandName", vendor},
                          {"brandLevel", 1},
                          {"parentId", nullptr},
                          {"sort", vendorIndex},
                          {"status", 1},
                          {"deleted", 0},
                          {"createTime", created},
                          {"updateTime", created},
                          {"mobileBrandList", entries}});
    randomList.push_back(
        Json{{"id", std::to_string(vendorIndex)}, {"brandName", vendor}, {"children", children}});
    manufacturers.push_back(Json{{"id", vendorIndex}, {"brandName", vendor}});
  }
  return Json{{"listPc", listPc}, {"random", randomList}, {"manufacturers", manufacturers}};
}

// The offer attached to a discounted package. The amounts and the slogans state the same thing
// twice and must change together: buy 5 and get 1 ("买5送1"), and 86400 extra seconds, one day, on
// renewal ("续费送1天"). The App half of each offer is switched off and has null dates.
Json skuActivity(const std::string& skuId) {
  // skuId is written as a number here although the package itself carries its id as text, so the
  // id must be numeric; stoll throws on anything else.
  return Json{{"id", 1},
              {"skuId", std::stoll(skuId)},
              {"isBuyActivityStart", 1},
              {"isBuyApp", 0},
              {"buyAppStartDate", nullptr},
              {"buyAppEndDate", nullptr},
              {"buyAppBuyAmount", 0},
              {"buyAppMachineOrSeconds", 0},
              {"buyAppPresentedNumber", 0},
              {"buyAppSlogan", nullptr},
              {"isBuyPc", 1},
              {"buyPcStartDate", "2026-01-01 00:00:00"},
              {"buyPcEndDate", "2027-12-31 23:59:59"},
              {"buyPcBuyAmount", 5},
              {"buyPcMachineOrSeconds", 1},
              {"buyPcPresentedNumber", 1},
              {"buyPcSlogan", "买5送1"},
              {"isRenewalActivityStart", 1},
              {"isRenewalApp", 0},
              {"renewalAppStartDate", nullptr},
              {"renewalAppEndDate", nullptr},
              {"renewalAppPresentedSeconds", 0},
              {"renewalAppSlogan", nullptr},
              {"isRenewalPc", 1},
              {"renewalPcStartDate", "2026-01-01 00:00:00"},
              {"renewalPcEndDate", "2027-12-31 23:59:59"},
              {"renewalPcPresentedSeconds", 86400},
              {"renewalPcSlogan", "续费送1天"},
              {"isDelete", 0}};
}

// Builds one purchasable package, a length of time at a price. `days` drives several fields: 30
// days gives 2592000 seconds, a sort value of 30 and the default mark, so a category should hold
// one 30-day package. `activity` switches the slogan, the flag and the attached offer together.
Json sku(const std::string& pictures, const std::string& id, const std::string& spuId,
         const std::string& categoryId, const std::string& name, double price, long long days,
         bool activity) {
  // basePrice is derived from the price charged: 59.0 gives 73.75. The offer is null when there is
  // no activity, and the explicit Json(nullptr) gives both branches of the conditional the same
  // type.
  return Json{{"createTime", "2026-01-01 00:00:00"},
              {"updateTime", "2026-01-01 00:00:00"},
              {"id", id},
              {"skuNo", "SKU" + id},
              {"skuName", name},
              {"price", price},
              {"basePrice", price * 1.25},
              {"stock", 999},
              {"spuId", spuId},
              {"status", 1},
              {"categoryId", categoryId},
              {"supplierId", "1"},
              {"slogan", activity ? "限时优惠" : ""},
              {"description", nullptr},
              {"label", nullptr},
              {"isDefault", days == 30 ? "1" : "0"},
              {"salesStatus", 1},
              {"coverUrl", pictures + "package.png"},
              {"values", nullptr},
              {"seconds", days * 86400},
              {"spuNo", "SPU" + spuId},
              {"nickName", name},
              {"goodsName", name},
              {"productType", "CLOUD_MOBILE"},
              {"lowPrice", price},  // the price charged, as the order total
              {"saleNumber", 1000 + days},
              {"sort", days},
              {"isFirstCan", "0"},
              {"isActivity", activity ? 1 : 0},
              {"isGift", 0},
              {"isProxyIncome", 0},
              {"giftTotal", nullptr},
              {"isProxy", 0},
              {"title", name},
              {"guardWire", 0},
              {"goodsSkuActivity", activity ? skuActivity(id) : Json(nullptr)},
              {"googleSkuId", nullptr},
              {"currencyCode", "CNY"},
              {"currencySymbol", "¥"},
              {"saleNumberSpecial", 0},
              {"purchaseDisplay", 0},
              {"renewalDisplay", 0}};
}

// One specification line of a category, such as its memory or processor, with the value in
// `description` and the label in `name`.
Json param(const std::string& id, const std::string& name, const std::string& description,
           const std::string& picture) {
  return Json{{"id", id},
              {"name", name},
              {"imgUrl", picture},
              {"url", ""},
              {"type", "1"},
              {"description", description},
              {"qqGroupUrl", nullptr},
              {"sort", 1},
              {"status", 1},
              {"createTime", "2026-01-01 00:00:00"},
              {"updateTime", "2026-01-01 00:00:00"}};
}

// The game entry shown under a category; goodsSpuId ties it back to the product it belongs to, so
// it must be the id passed to spu().
Json game(const std::string& id, const std::string& name, const std::string& spuId,
          const std::string& picture) {
  return Json{{"id", id},
              {"name", name},
              {"coverUrl", picture},
              {"status", 1},
              {"appType", "game"},
              {"supplierCode", "lumoyun"},
              {"goodsSpuId", spuId},
              {"sort", 1},
              {"goodsSpuName", "Veyra云手机"},
              {"createTime", "2026-01-01 00:00:00"},
              {"updateTime", "2026-01-01 00:00:00"}};
}

// One system version of the phone line; the purchase page lists it by `supplierName`.
Json category(const std::string& pictures, const std::string& id, const std::string& spuId,
              const std::string& version, const std::string& memory, const std::string& cpu,
              int level, const Json& skus) {
  // The ids of the nested entries are built from the category id, which keeps them distinct
  // between categories: category "11" holds game "g11" and parameters "p111" and "p112". A level
  // above 1 selects the slogan for the stronger hardware.
  return Json{
      {"id", id},
      {"mobileLevel", level},
      {"mobileType", 1},
      {"supplierId", "1"},
      {"supplierName", "安卓" + version},
      {"supplierCode", "lumoyun"},
      {"systemVersion", "Android " + version},
      {"supplierCodeAcronym", "VY"},
      {"platform", "ARM"},
      {"memory", memory},
      {"cpu", cpu},
      {"cpuCore", "8"},
      {"disk", "64G"},
      {"resolution", "720x1280"},
      {"createTime", "2026-01-01 00:00:00"},
      {"updateTime", "2026-01-01 00:00:00"},
      {"status", 1},
      {"isRestrict", 0},
      {"skuList", skus},
      {"games", Json::array({game("g" + id, "演示游戏", spuId, pictures + "game.png")})},
      {"param", Json::array({param("p" + id + "1", "内存", memory, pictures + "memory.png"),
                             param("p" + id + "2", "处理器", cpu, pictures + "processor.png")})},
      {"slogan", level > 1 ? "高配流畅" : "性价比之选"},
      {"sloganPc", level > 1 ? "高配流畅" : "性价比之选"}};
}

// Wraps the categories into one product. Its own games and param lists stay empty, since
// category() fills those one level down.
Json spu(const std::string& pictures, const std::string& id, const std::string& name,
         const Json& categories) {
  return Json{{"createTime", "2026-01-01 00:00:00"},
              {"updateTime", "2026-01-01 00:00:00"},
              {"id", id},
              {"name", name},
              {"code", "VY" + id},
              {"parentId", "0"},
              {"level", 1},
              {"sort", 1},
              {"status", 1},
              {"title", name},
              {"description", nullptr},
              {"slogan", "云端手机，随时在线"},
              {"nickName", name},
              {"supplierCode", "lumoyun"},
              {"proxyOpen", 0},
              {"functions", nullptr},
              {"guardWire", 0},
              {"backgroundColour", "#5F2FF9"},
              {"backgroundImgUrl", pictures + "banner.png"},
              {"iconImgUrl", pictures + "phone.png"},
              {"optImgUrl", pictures + "phone.png"},
              {"stock", 999},
              {"saleNumber", 12000},
              {"internetSpeed", "100M"},
              {"spuType", "1"},
              {"abbr", "VY"},
              {"categories", categories},
              {"games", Json::array()},
              {"param", Json::array()},
              {"functionIds", nullptr}};
}

}  // namespace

// Nests one supplier, one product, two categories and five packages. `pictures` is put directly in
// front of the file names, so it must already end with its separator. The ids used here, "21",
// "11", "12", "2130" and "2230", are repeated as literals in phoneRecord, which has to follow when
// they change.
Json goodsCatalogue(const std::string& pictures) {
  const auto line = [&pictures](const char* id, const char* category, const char* name,
                                double price, long long days, bool activity) {
    // The product id is fixed to "21" for every package, matching the spu built below.
    return sku(pictures, id, "21", category, name, price, days, activity);
  };
  // The last two digits of a package id repeat its days: "2107" lasts 7 days and "2130" lasts 30.
  // The 30-day package is the one with an activity, and sku() also marks it as the default.
  const Json standard = Json::array({line("2101", "11", "标准版 1天", 2.9, 1, false),
                                     line("2107", "11", "标准版 7天", 16.9, 7, false),
                                     line("2130", "11", "标准版 30天", 59.0, 30, true)});
  const Json pro = Json::array({line("2201", "12", "高配版 1天", 4.9, 1, false),
                                line("2230", "12", "高配版 30天", 99.0, 30, true)});
  const Json categories =
      Json::array({category(pictures, "11", "21", "12", "4G", "8核 2.0GHz", 1, standard),
                   category(pictures, "12", "21", "13", "8G", "8核 2.8GHz", 2, pro)});
  return Json::array(
      {Json{{"supplierName", "Veyra云"},
            {"code", "lumoyun"},
            {"supplierCode", "lumoyun"},
            {"isSlogan", "1"},
            {"sloganPc", "新用户首单优惠"},
            {"spus", Json::array({spu(pictures, "21", "Veyra云手机", categories)})}}});
}

// Returns two lowercase hex digits per byte, so 16 bytes give 32 characters; zero or a negative
// count gives an empty string. The random device is created once per thread and then reused.
std::string randomHex(int bytes) {
  static thread_local std::random_device device;
  std::string text;
  for (int i = 0; i < bytes; ++i) {
    char part[3];
    // The mask keeps one byte, which fits the two digits and terminator of the buffer, and the
    // zero padding keeps the length fixed: 5 is written as "05".
    std::snprintf(part, sizeof part, "%02x", static_cast<unsigned>(device() & 0xFFu));
    text += part;
  }
  return text;
}

// Returns the complete record of an ordinary running phone. userId is left null for the caller to
// fill in, and seedState overwrites other fields for phones in a special state. Setting an
// existing key keeps its place in the ordered JSON, so the key order is the same for every phone.
Json phoneRecord(const std::string& id, const std::string& name, const std::string& podId,
                 const std::string& supplierCode, const std::string& aliasSupplierCode,
                 const std::string& model, const std::string& groupId,
                 const std::string& categoryId, Clock::time_point endTime) {
  const auto now = Clock::now();
  // The category decides the package: "12" gives "2230" and "PRO", and any other value gives
  // "2130" and "STD". Both packages last 30 days, which is what `seconds` repeats. The pod id is
  // stored twice, as cloudId and uuid.
  return Json{{"createTime", timeText(now - 100 * kDay)},
              {"updateTime", timeText(now)},
              {"id", id},
              {"userId", nullptr},
              {"authorizedId", nullptr},
              {"name", name},
              {"code", "VY" + id},
              {"groupId", groupId},
              {"type", model},
              {"skuId", categoryId == "12" ? "2230" : "2130"},
              {"spuId", "21"},
              {"cloudId", podId},
              {"uphoneId", nullptr},
              {"accessType", 1},
              {"isAuthorizedOperate", 1},
              {"status", 1},
              {"seconds", 30 * 86400},
              {"endTime", timeText(endTime)},
              {"mark", nullptr},
              {"sort", nullptr},
              {"categoryCode", categoryId == "12" ? "PRO" : "STD"},
              {"supplierCode", supplierCode},
              {"aliasSupplierCode", aliasSupplierCode},
              {"orderId", nullptr},
              {"orderDetailId", nullptr},
              {"authType", 0},
              {"freezeStatus", 0},
              {"cloudStatus", 1},
              {"uuid", podId},
              {"nickName", model},
              {"cityId", nullptr},
              {"hasRoot", 0},
              {"now", timeText(now)},
              {"categoryId", categoryId},
              {"endDateSort", nullptr},
              {"connect", 1},
              {"icon", nullptr},
              {"channel", nullptr},
              {"serial", nullptr},
              {"screen", "720x1280"},
              {"serveIp", nullptr},
              {"serverUrl", nullptr},
              {"brixCloudPhoneDisplay", nullptr},
              {"price", 59.0},
              {"isMacro", 0},
              {"isBindIp", 0},
              {"shiftTime", nullptr}};
}

// Describes the loan of one phone: the "auth" fields belong to the lender `from` and the "authed"
// fields to the borrower `to`. `hours` is stored as given and not checked against `start` and
// `end`, so the caller must keep the three consistent.
Json authRecord(const std::string& id, const Account& from, const Account& to, const Json& phone,
                Clock::time_point start, Clock::time_point end, long long hours) {
  // endTime is the end of the loan, while authEndTime is the expiry of the phone itself. `phone`
  // must be a full phone record, because these keys are read from a const object without a check
  // that they exist. The values are copied, so later changes to the phone do not reach this
  // record.
  return Json{{"createTime", timeText(start)},
              {"updateTime", timeText(start)},
              {"id", id},
              {"authId", from.userId},
              {"authMobile", from.mobile},
              {"authName", from.nick},
              {"authedId", to.userId},
              {"authedName", to.nick},
              {"endTime", timeText(end)},
              {"repayTime", nullptr},
              {"authEndTime", phone["endTime"]},
              {"hour", hours},
              {"productId", phone["id"]},
              {"status", 1},
              {"productName", phone["name"]},
              {"authedMobile", to.mobile},
              {"productType", phone["nickName"]},
              {"authedProductId", phone["id"]},
              {"spuId", phone["spuId"]},
              {"optImgUrl", nullptr}};
}

// Mind the inverted flag: a default group is written with isDefault 0 and any other group with 1.
Json groupRecord(const std::string& id, const std::string& name, const std::string& userId,
                 long long sort, bool isDefault) {
  return Json{{"createTime", "2026-01-01 00:00:00"},
              {"updateTime", "2026-01-01 00:00:00"},
              {"id", id},
              {"name", name},
              {"userId", userId},
              {"parentId", 0},
              {"sort", sort},
              {"status", 1},
              {"supplierCode", "lumoyun"},
              {"categoryId", nullptr},
              {"isDefault", isDefault ? 0 : 1},
              {"userProducts", nullptr},
              {"userProductCount", nullptr}};
}

// Fills the state in order of dependence: accounts, then groups, then phones, then the records
// that refer to phones by index. Each call builds a new State with fresh pod tokens and with times
// counted from that call.
State seedState() {
  State state;
  // One instant serves the offsets below, so related times agree exactly, for example a loan's end
  // and its return time.
  const auto now = Clock::now();
  state.accounts[kDemoMobile] = account(kDemoMobile, "10001", "演示用户", "demo@example.com", 1);
  state.accounts[kSecondMobile] =
      account(kSecondMobile, "10002", "二次验证用户", "second@example.com", 0);
  // Both accounts are already in the container when these references are taken, and no account is
  // added after them.
  const Account& demo = state.accounts[kDemoMobile];
  const Account& second = state.accounts[kSecondMobile];

  for (std::size_t i = 0; i < kGroupNames.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    // Each group is stored with its owner's mobile next to the record. The ids "1" to "5" follow
    // the order of the names, and the phones below rely on that.
    state.groups.push_back(
        {groupRecord(id, kGroupNames[i], demo.userId, static_cast<long long>(i + 1), i == 0),
         demo.mobile});
  }
  state.groups.push_back({groupRecord("51", "默认分组", second.userId, 1, true), second.mobile});

  int index = 0;
  for (const PhoneSeed& seed : kPhones) {
    ++index;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", index);
    // The first row gets id "100001" and pod "demo-pod-01", the last one "100024" and
    // "demo-pod-24". The second account's phones count from 200001, so the two ranges stay apart.
    const std::string id = std::to_string(100000 + index);
    const std::string podId = std::string("demo-pod-") + number;
    Phone phone;
    phone.owner = demo.mobile;
    phone.podToken = randomHex(16);
    // seed.group + 1 turns the table's index into the group id given above. Every third phone
    // (100003, 100006 and so on) is put into category "12", the others into "11".
    phone.record =
        phoneRecord(id, seed.name, podId, seed.supplier, seed.alias, seed.model,
                    std::to_string(seed.group + 1), index % 3 == 0 ? "12" : "11", now + seed.left);
    Json& r = phone.record;
    r["sort"] = index;
    r["userId"] = demo.userId;
    // Each recognised word changes just the fields that set the phone apart; everything else keeps
    // the value from phoneRecord.
    const std::string state_(seed.state);
    if (state_ == "offline") {
      phone.served = false;
      r["cloudStatus"] = 0;
    } else if (state_ == "restarting") {
      // The phone counts as restarting for 90 seconds after seeding. The end time is kept beside
      // the record and is not written into the JSON.
      phone.restartEnds = now + std::chrono::seconds(90);
      r["cloudStatus"] = 2;
    } else if (state_ == "frozen") {
      r["freezeStatus"] = 1;
    } else if (state_ == "lentOut") {
      r["authType"] = 1;
    } else if (state_ == "borrowedControl" || state_ == "borrowedView") {
      // A borrowed phone stays in the demo account's list, since its owner is still the demo
      // mobile, but its record names the second account as user. Control or view-only is decided
      // by isAuthorizedOperate alone. The matching loans, 7002 and 7003, are added further down.
      r["authType"] = 2;
      r["isAuthorizedOperate"] = state_ == "borrowedControl" ? 1 : 0;
      r["userId"] = second.userId;
    } else if (state_ == "transferred") {
      r["shiftTime"] = timeText(now - std::chrono::hours(3));
    } else if (state_ == "root") {
      r["hasRoot"] = 1;
    } else if (state_ == "scheduled") {
      r["isMacro"] = 1;
    } else if (state_ == "bindIp") {
      r["isBindIp"] = 1;
    }
    state.phones.push_back(std::move(phone));
  }
  // Two phones of the second account.
  for (int i = 1; i <= 2; ++i) {
    // These two phones, 200001 and 200002, belong to group "51", the second account's single
    // group.
    const std::string id = std::to_string(200000 + i);
    Phone phone;
    phone.owner = second.mobile;
    phone.podToken = randomHex(16);
    phone.record = phoneRecord(id, "二号机" + std::to_string(i), "demo-pod-b" + std::to_string(i),
                               "lumoyun", "lumoyun", "Veyra V1", "51", "11", now + 30 * kDay);
    phone.record["userId"] = second.userId;
    state.phones.push_back(std::move(phone));
  }

  // The authorisations behind the lent and borrowed phones.
  const Json& lent = state.phones[5].record;
  // A seeded authorisation runs its full hours from its start.
  const auto lending = [](const char* id, const Account& from, const Account& to, const Json& phone,
                          Clock::time_point start, long long hours) {
    return authRecord(id, from, to, phone, start, start + std::chrono::hours(hours), hours);
  };
  // Runs from two days ago for 240 hours, so it has eight days left. The loan ends before the
  // phone itself does, which has 40 days. The indexes are table rows: 5 is lent out, 6 is borrowed
  // with control and 7 is borrowed for viewing. No phone is added after this point, so references
  // into state.phones stay good.
  state.authRecords.push_back(lending("7001", demo, second, lent, now - 2 * kDay, 240));
  state.authRecords.push_back(
      lending("7002", second, demo, state.phones[6].record, now - kDay, 120));
  state.authRecords.push_back(
      lending("7003", second, demo, state.phones[7].record, now - kDay, 72));
  // A loan that is already over: it began ten days ago and ran for 48 hours, so it ended eight
  // days ago, the same moment as the repayTime set below. Its phone, row 0, carries no trace of
  // it.
  Json ended = lending("7004", demo, second, state.phones[0].record, now - 10 * kDay, 48);
  ended["status"] = -1;
  ended["repayTime"] = timeText(now - 8 * kDay);
  state.authRecords.push_back(ended);

  // The transfer that brought the transferred phone, and the scheduled-restart task.
  const Json& moved = state.phones[8].record;
  // The record is stored with its owner's mobile and a separate list of the phones moved.
  // cloudCount, upIds and that list describe the same single phone, "300001", and must change
  // together; the id is not one of those in state.phones.
  state.transfers.push_back({Json{{"id", "8001"},
                                  {"shiftNo", "ZY20261201000001"},
                                  {"userId", demo.userId},
                                  {"shiftUserId", second.userId},
                                  {"cloudCount", 1},
                                  {"upIds", "300001"},
                                  {"createTime", timeText(now - 20 * kDay)},
                                  {"shiftMobile", second.mobile}},
                             demo.mobile,
                             Json::array({Json{{"id", "300001"},
                                               {"upIcon", nullptr},
                                               {"upName", "已转出的手机"},
                                               {"upCode", "VY300001"}}})});
  (void)moved;
  RestartTask task;
  task.owner = demo.mobile;
  // Rows 13 and 14 are the two phones marked "scheduled" in the table, whose records have isMacro
  // set. Moving those rows, or adding a phone to the task, means updating these indexes and the
  // deviceNum of 2 below.
  task.phoneIds = {state.phones[13].record["id"], state.phones[14].record["id"]};
  task.record = Json{{"id", "6001"},
                     {"userId", demo.userId},
                     {"status", 1},
                     {"restartDate", timeText(now + std::chrono::hours(6))},
                     {"createDate", timeText(now - kDay)},
                     {"updateDate", timeText(now - kDay)},
                     {"batchNumber", "CQ20261214000001"},
                     {"count", 1},
                     {"totalNum", 10},
                     {"circulateNum", 10},
                     {"deviceNum", 2},
                     {"hourDate", 6},
                     {"minuteDate", 0},
                     {"secondDate", 0}};
  state.restartTasks.push_back(std::move(task));

  // Clipboard histories of the first phones.
  for (int i = 0; i < 4; ++i) {
    Json entries = Json::array();
    for (int n = 1; n <= 3; ++n) {
      // The entries lie 15, 30 and 45 minutes back, so the list runs from newest to oldest.
      entries.push_back(Json{{"createTime", timeText(now - std::chrono::minutes(15 * n))},
                             {"content", "剪贴板内容 " + std::to_string(n)},
                             {"fileType", 0},
                             {"fileName", nullptr},
                             {"fileUrl", nullptr}});
    }
    // The history is keyed by the phone's id, not by its pod id or its owner.
    state.clipboards[state.phones[i].record["id"]] = std::move(entries);
  }

  // Login history and trusted devices of the demo account: log-ins (1) and the log-outs (2)
  // between them, newest first.
  Json events = Json::array();
  for (int i = 0; i < 25; ++i) {
    // Every third event, starting with the second, is a log-out: the types run 1, 2, 1, 1, 2, 1.
    // Events are seven hours apart, the oldest 175 hours back. The last parts of both addresses
    // run from 10 to 34, so the MAC address keeps two digits there.
    events.push_back(Json{{"loginType", i % 3 == 1 ? 2 : 1},
                          {"ipAddr", "192.168.1." + std::to_string(10 + i)},
                          {"mac", "00:1A:2B:3C:4D:" + std::to_string(10 + i)},
                          {"os", i % 2 ? "Windows 11" : "Linux"},
                          {"createTime", isoTime(now - std::chrono::hours(7 * (i + 1)))}});
  }
  state.loginEvents[demo.mobile] = events;
  const auto device = [&state, now](const char* id, const char* deviceNo, const char* name,
                                    int clientType, int online, const char* province,
                                    const char* city, Clock::duration firstAgo,
                                    std::initializer_list<Clock::duration> loginsAgo) {
    // Building a device also has a side effect: its log-ins are stored in state.deviceLogins under
    // the device id, while the device record itself is returned for the account's list. All
    // log-ins of one device share its province and city.
    Json logins = Json::array();
    for (const Clock::duration ago : loginsAgo) {
      logins.push_back(
          Json{{"province", province}, {"city", city}, {"createTime", isoTime(now - ago)}});
    }
    state.deviceLogins[id] = logins;
    // lastTime comes from the first entry of loginsAgo, so that list must not be empty and must
    // start with the most recent log-in.
    return Json{{"id", id},
                {"deviceNo", deviceNo},
                {"deviceName", name},
                {"clientType", clientType},
                {"isOnLine", online},
                {"createTime", isoTime(now - firstAgo)},
                {"lastTime", isoTime(now - *loginsAgo.begin())},
                {"lastProvince", province},
                {"lastCity", city}};
  };
  using std::chrono::hours;
  // The offsets are given newest first, as the lambda needs: the second device logged in 5, 26 and
  // 55 hours ago. One device is marked online and the other offline.
  state.loginDevices[demo.mobile] =
      Json::array({device("5001", "OFFICE-PC-0001", "办公室电脑", 5, 0, "广东省", "深圳市",
                          60 * kDay, {2 * kDay, 3 * kDay, 5 * kDay}),
                   device("5002", "PHONE-0002", "我的手机", 2, 1, "广东省", "广州市", 20 * kDay,
                          {hours(5), kDay + hours(2), 2 * kDay + hours(7)})});

  // Stored as an empty array so that the account has a list from the start, rather than a null
  // value.
  state.cloudFiles[demo.mobile] = Json::array();
  // One code that counts as redeemed 30 days ago, so the history is not empty at the start. Its
  // goodsName repeats the name of package "2130" in the catalogue.
  state.exchanges[demo.mobile] = Json::array({Json{{"exchangeCode", "VEYRA-USED-0000"},
                                                   {"goodsName", "标准版 30天"},
                                                   {"codeNo", "DH202612010000001"},
                                                   {"exchangeTime", isoTime(now - 30 * kDay)},
                                                   {"exchangeType", 0}}});
  state.brands = brandLists();
  return state;
}

}  // namespace demo_service
