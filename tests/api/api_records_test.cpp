// The response and request records of the user, payment and purchase modules: full canned
// answers decode, wrong types anywhere fail the whole answer with the field's path, and request
// records write their keys in order.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "commons/network/model/order_str_response.h"
#include "commons/network/model/order_submit_response.h"
#include "commons/network/model/pc_upgrade_response.h"
#include "commons/network/model/request_exchangeone.h"
#include "commons/network/model/request_login.h"
#include "commons/network/model/request_order_commit.h"
#include "commons/network/model/request_order_state.h"
#include "commons/network/model/request_order_str.h"
#include "commons/network/model/request_register.h"
#include "commons/network/model/request_reset_pw.h"
#include "commons/network/model/request_user_order.h"
#include "commons/network/model/response/purchase/goods_response_data.h"
#include "commons/network/model/user_info_response.h"
#include "commons/network/model/user_order_response.h"

namespace {

// The round-trip test compares this data object's dumped text with toJson, so its keys must stay
// in the order toJson writes them and its values must keep their JSON types: gender is a number,
// integral is a string.
const Json kUserInfo = Json::parse(R"({"code":200,"msg":"ok","data":{
  "id":"1","userNo":"U1","createTime":"2024-01-01","updateTime":"2024-01-02","userName":"n",
  "userIcon":"i","mobile":"13800000000","userNick":"nick","email":"a@b.cn","birthday":"b",
  "address":"addr","gender":1,"inviter":7,"wechat":"w","qq":"q","weibo":"wb","status":0,
  "redEnvelope":2,"coupons":3,"integral":"10","isCheckEmail":1,"secondVerifyStatus":0}})");

// The upgrade record sits one level deeper than in the other answers, under data.now. Its
// versionCode is a string that the decoder turns into an integer, while adminVersion next to it is
// a plain number.
const Json kUpgrade = Json::parse(R"({"code":200,"msg":"ok","data":{"now":{
  "createTime":"c","updateTime":"u","id":"9","name":"client","packageType":3,"code":"pc",
  "parentId":"0","versionCode":"125","versionName":"1.2.5","status":1,
  "url":"https://h/x/client-1.2.5.exe","wgt":null,"content":"notes","iosOnline":null,
  "appStoreUrl":null,"adminVersion":4,"resVersionCode":"r","resVersionName":"rn","resUrl":"ru"}}})");

const Json kOrderStr =
    Json::parse(R"({"msg":"ok","code":200,"data":{"orderStatus":1,"url":"weixin://pay/1"}})");

// The key timout is a number here but a string in the order list below, so the two records need
// different field types for it.
const Json kOrderSubmit = Json::parse(
    R"({"msg":"ok","code":200,"data":{"orderNo":"N1","orderId":"7","price":9.9,"timout":900}})");

// Prices mix whole and fractional numbers on purpose of coverage: totalPrice is 19 on the order
// and 19.5 on its line. The line's id, 1234567890123456789, is above 2^53, so a decoder that went
// through double would change its digits. The fields description and afterUpgrading hold an object
// and an array.
const Json kOrders = Json::parse(R"({"total":1,"rows":null,"code":200,"msg":"ok","data":[{
  "createTime":"c","updateTime":"u","id":"1","orderNo":"N1","userId":"2","orderStatus":1,
  "payType":2,"payStatus":0,"orderType":"BUY","productType":"CLOUD_MOBILE","originalPrice":19.9,
  "totalPrice":19,"logo":"l","name":"n","channerId":null,"title":"t","description":{"d":1},
  "mark":null,"address":null,"phone":"p","couponPrice":0,"expireTime":"e",
  "goodsCategoryId":3,"timout":"600","beforeUpgrading":null,"afterUpgrading":[1],
  "upgradingNum":0,"price":19,"goodsCount":1,"activityFreeNumber":0,"activityFreeSeconds":0,
  "ordersDetailList":[{"createTime":"c","updateTime":"u","id":1234567890123456789,"orderId":1,
    "skuId":5,"logo":"l","name":"n","title":null,"productId":"p","validityTime":30,"price":19,
    "totalPrice":19.5,"originalPrice":20,"goodsStatus":1,"status":0,"goodsCount":1,
    "couponPrice":0,"couponId":null,"userProductId":"up","upgradeSurplusPrice":0,
    "surplusPrice":0,"endTime":"e","upgradeCategoryId":null,"originalCategoryId":null}]}]})");

// Tests reach into this tree by index, so the order of the four categories matters: a full cat1,
// an item with a null id, cat2, then a second cat1. The null-id item carries a string in
// mobileLevel, a field that holds a number in the first category, so this answer decodes only as
// long as such items are dropped before their other fields are read.
const Json kGoods = Json::parse(R"({"code":200,"msg":"ok","data":[{
  "supplierName":"Lumo","code":"c","supplierCode":"lumoyun","isSlogan":"1","sloganPc":"s",
  "spus":[{"createTime":"c","updateTime":"u","id":"spu1","name":"Phone","code":"P",
    "parentId":"0","level":1,"sort":2,"status":1,"title":"t","description":null,"slogan":"s",
    "nickName":"nn","supplierCode":"lumoyun","proxyOpen":0,"functions":["f"],"guardWire":1,
    "backgroundColour":"#fff","backgroundImgUrl":"b","iconImgUrl":null,"optImgUrl":"o",
    "stock":100,"saleNumber":5,"internetSpeed":"100M","spuType":"A","abbr":"ab",
    "categories":[
      {"id":"cat1","mobileLevel":1,"mobileType":2,"supplierId":"s","supplierName":"sn",
       "supplierCode":"lumoyun","systemVersion":"Android 10","supplierCodeAcronym":"L",
       "platform":"arm","memory":"4G","cpu":"c","cpuCore":"8","disk":"64G",
       "resolution":"720x1280","createTime":"c","updateTime":"u","status":1,"isRestrict":0,
       "skuList":[{"createTime":"c","updateTime":"u","id":"sku1","skuNo":"N","skuName":"30 days",
         "price":19.9,"basePrice":19.9,"stock":10,"spuId":"spu1","status":1,"categoryId":"cat1",
         "supplierId":1,"slogan":"s","description":null,"label":["hot"],"isDefault":"1",
         "salesStatus":1,"coverUrl":"cv","values":{"v":1},"seconds":2592000,"spuNo":"P",
         "nickName":"nn","goodsName":"g","productType":"CLOUD_MOBILE","lowPrice":9.9,
         "saleNumber":3,"sort":1,"isFirstCan":"0","isActivity":1,"isGift":0,"isProxyIncome":0,
         "giftTotal":null,"isProxy":0,"title":"t","guardWire":1,
         "goodsSkuActivity":{"id":1,"skuId":2,"isBuyActivityStart":1,"isBuyApp":0,
           "buyAppStartDate":"a","buyAppEndDate":"b","buyAppBuyAmount":1,
           "buyAppMachineOrSeconds":1,"buyAppPresentedNumber":1,"buyAppSlogan":"s","isBuyPc":1,
           "buyPcStartDate":"a","buyPcEndDate":"b","buyPcBuyAmount":1,"buyPcMachineOrSeconds":1,
           "buyPcPresentedNumber":1,"buyPcSlogan":"s","isRenewalActivityStart":0,
           "isRenewalApp":0,"renewalAppStartDate":null,"renewalAppEndDate":null,
           "renewalAppPresentedSeconds":0,"renewalAppSlogan":null,"isRenewalPc":0,
           "renewalPcStartDate":null,"renewalPcEndDate":null,"renewalPcPresentedSeconds":0,
           "renewalPcSlogan":null,"isDelete":0},
         "googleSkuId":null,"currencyCode":"CNY","currencySymbol":"¥","saleNumberSpecial":1,
         "purchaseDisplay":1,"renewalDisplay":0}],
       "games":[{"id":"g1","name":"game","coverUrl":"c","status":1,"appType":"a",
         "supplierCode":null,"goodsSpuId":"spu1","sort":1,"goodsSpuName":"n","createTime":null,
         "updateTime":"u"}],
       "param":[{"id":"p1","name":"param","imgUrl":null,"url":"u","type":"t","description":"d",
         "qqGroupUrl":null,"sort":1,"status":1,"createTime":"c","updateTime":"u"}],
       "slogan":"s","sloganPc":"sp"},
      {"id":null,"mobileLevel":"not read"},
      {"id":"cat2","memory":"8G"},
      {"id":"cat1","memory":"6G"}],
    "games":[],"param":null,"functionIds":[1,2]}]}]})");

// Checks the decoded fields first, then that writing the record back gives the same text.
TEST(ApiRecords, UserInfoResponseDecodesAndItsRecordRoundTrips) {
  const UserInfoResponse response = UserInfoResponse::fromJson(kUserInfo);
  EXPECT_EQ(response.code, 200);
  EXPECT_EQ(response.msg, "ok");
  ASSERT_TRUE(response.data);
  EXPECT_EQ(response.data->mobile, "13800000000");
  EXPECT_EQ(response.data->inviter, 7);
  EXPECT_EQ(response.data->secondVerifyStatus, 0);
  // toJson writes the 22 keys in their order, so a changed map reads back.
  EXPECT_EQ(response.data->toJson().dump(), kUserInfo["data"].dump());
  // A default record still writes its full set of keys, with null for an unset field, so a reader
  // of the map can rely on the keys being there.
  const Json empty = UserInfoData{}.toJson();
  EXPECT_EQ(empty.size(), 22u);
  EXPECT_EQ(empty.begin().key(), "id");
  EXPECT_TRUE(empty["secondVerifyStatus"].is_null());

  // Null and a missing key both mean that there is no user record, and neither is an error. An
  // array in the same place does fail, as the wrong-type test below shows.
  for (const char* absent :
       {R"({"code":200,"data":""})", R"({"code":200,"data":null})", R"({"code":200})"}) {
    EXPECT_FALSE(UserInfoResponse::fromJson(Json::parse(absent)).data.has_value()) << absent;
  }
}

// The decoder lifts data.now straight into the response's now member, so callers test one optional
// instead of two nested ones.
TEST(ApiRecords, PcUpgradeInfoParsesItsVersionCodeAndIsAbsentWhenUpToDate) {
  const PcUpgradeInfoResponse response = PcUpgradeInfoResponse::fromJson(kUpgrade);
  ASSERT_TRUE(response.now);
  EXPECT_EQ(response.now->versionCode, 125);
  EXPECT_EQ(response.now->versionName, "1.2.5");
  EXPECT_EQ(response.now->adminVersion, 4);
  EXPECT_EQ(response.code, 200);

  // The record may be missing at either level, data or now, and both read as up to date. The code
  // is checked as well, because the rest of the answer must survive the missing record.
  for (const char* none : {R"({"code":200,"data":null})", R"({"code":200,"data":""})",
                           R"({"code":200,"data":{"now":null}})",
                           R"({"code":200,"data":{"now":""}})", R"({"code":200})"}) {
    const auto upToDate = PcUpgradeInfoResponse::fromJson(Json::parse(none));
    EXPECT_FALSE(upToDate.now.has_value()) << none;
    EXPECT_EQ(upToDate.code, 200) << none;
  }

  // The whole string has to be a decimal integer with an optional sign: "+7" passes, "12a" fails
  // on its trailing letter and " 1" on its leading space. The JSON number 125 is refused although
  // its value would fit, and the twenty nines are refused because they exceed 64 bits.
  const std::pair<Json, bool> versionCodes[] = {
      {"125", true},    {"-3", true},
      {"+7", true},     {"12a", false},
      {"", false},      {" 1", false},
      {"0x1f", false},  {125, false},
      {nullptr, false}, {"99999999999999999999", false},
  };
  for (const auto& [code, valid] : versionCodes) {
    // A fresh copy per row keeps one bad value from leaking into the next check.
    Json body = kUpgrade;
    body["data"]["now"]["versionCode"] = code;
    if (valid) {
      EXPECT_NO_THROW(PcUpgradeInfoResponse::fromJson(body)) << code.dump();
    } else {
      EXPECT_THROW(PcUpgradeInfoResponse::fromJson(body), JsonDecodeError) << code.dump();
    }
  }
  // Erasing the key differs from the null row above, but the result is the same: once now is
  // present, versionCode is required.
  Json missing = kUpgrade;
  missing["data"]["now"].erase("versionCode");
  EXPECT_THROW(PcUpgradeInfoResponse::fromJson(missing), JsonDecodeError);
}

TEST(ApiRecords, OrderRecordsDecode) {
  const auto str = OrderStrResponse::fromJson(kOrderStr);
  ASSERT_TRUE(str.data);
  EXPECT_EQ(str.data->url, "weixin://pay/1");
  // A failed answer has null data but still carries its code and message, which the caller needs
  // to report the failure.
  const auto noData =
      OrderStrResponse::fromJson(Json::parse(R"({"code":500,"msg":"m","data":null})"));
  EXPECT_FALSE(noData.data.has_value());
  EXPECT_EQ(noData.code, 500);
  EXPECT_EQ(noData.msg, "m");

  const auto submit = OrderSubmitResponse::fromJson(kOrderSubmit);
  ASSERT_TRUE(submit.data);
  EXPECT_EQ(submit.data->orderNo, "N1");
  EXPECT_EQ(submit.data->price, 9.9);
  EXPECT_EQ(submit.data->timout, 900);

  const auto orders = UserOrderResponse::fromJson(kOrders);
  EXPECT_EQ(orders.total, 1);
  ASSERT_TRUE(orders.data);
  ASSERT_EQ(orders.data->size(), 1u);
  const UserOrderData& order = orders.data->front();
  EXPECT_EQ(order.originalPrice, 19.9);
  EXPECT_EQ(order.timout, "600");
  // The description is kept as raw JSON, so it is compared with a parsed value and not with a
  // string.
  EXPECT_EQ(order.description, Json::parse(R"({"d":1})"));
  ASSERT_TRUE(order.ordersDetailList);
  const OrdersDetailList& line = order.ordersDetailList->front();
  // Large integer ids in number fields stay exact.
  EXPECT_EQ(line.id->toInt(), 1234567890123456789);
  EXPECT_EQ(line.totalPrice, 19.5);
  EXPECT_EQ(line.userProductId, "up");

  // An empty list and a null list stay distinct: the first gives a present vector of size 0, the
  // second an absent one. Code that dereferences data must check for the second case.
  Json emptyList = kOrders;
  emptyList["data"] = Json::array();
  EXPECT_EQ(UserOrderResponse::fromJson(emptyList).data->size(), 0u);
  Json nullList = kOrders;
  nullList["data"] = nullptr;
  EXPECT_FALSE(UserOrderResponse::fromJson(nullList).data.has_value());
  Json noLines = kOrders;
  // Null in a nested list clears that list alone; the order around it keeps its other fields, such
  // as orderNo.
  noLines["data"][0]["ordersDetailList"] = nullptr;
  const auto withoutLines = UserOrderResponse::fromJson(noLines);
  EXPECT_FALSE(withoutLines.data->front().ordersDetailList.has_value());
  EXPECT_EQ(withoutLines.data->front().orderNo, "N1");
}

// Covers the deepest answer, from supplier to spu to category to sku, and the special reading of
// categories.
TEST(ApiRecords, GoodsTreeDecodesWithCategoriesKeyedById) {
  const GoodsInfoResponse goods = GoodsInfoResponse::fromJson(kGoods);
  EXPECT_EQ(goods.code, 200);
  ASSERT_TRUE(goods.data);
  const Spus& spu = goods.data->at(0).spus->at(0);
  // Here functionIds stays raw JSON, while games and param are typed lists in which an empty array
  // is present with size 0 and null is absent.
  EXPECT_EQ(spu.functionIds, Json::parse("[1,2]"));
  EXPECT_EQ(spu.games->size(), 0u);
  EXPECT_FALSE(spu.param.has_value());
  // A null id is left out; the repeated "cat1" keeps its first place with the later record.
  ASSERT_TRUE(spu.categories);
  ASSERT_EQ(spu.categories->size(), 2u);
  // The categories are a sequence of id and record pairs, not a sorted map, so an index gives the
  // order of first appearance. The input ids cat1, null, cat2, cat1 become cat1 with memory 6G,
  // then cat2.
  EXPECT_EQ((*spu.categories)[0].first, "cat1");
  EXPECT_EQ((*spu.categories)[0].second.memory, "6G");
  // The later cat1 replaces the earlier record whole and is not merged into it: it has no skuList,
  // so the list of the first one is gone.
  EXPECT_FALSE((*spu.categories)[0].second.skuList.has_value());
  EXPECT_EQ((*spu.categories)[1].first, "cat2");

  // Without the last item, the first "cat1" keeps its full record.
  Json firstOnly = kGoods;
  auto& categories = firstOnly["data"][0]["spus"][0]["categories"];
  categories.erase(categories.size() - 1);
  // Decodes the body anew on each call and returns the category by value, because the response it
  // comes from is a temporary that is destroyed when the lambda returns.
  const auto firstCategory = [](const Json& body) {
    return (*GoodsInfoResponse::fromJson(body).data->at(0).spus->at(0).categories)[0].second;
  };
  const Categories category = firstCategory(firstOnly);
  EXPECT_EQ(category.systemVersion, "Android 10");
  // This reference points into the local category copy, so it stays valid while firstOnly is
  // changed further down.
  const SkuList& sku = category.skuList->at(0);
  EXPECT_EQ(sku.lowPrice, 9.9);
  EXPECT_EQ(sku.price, 19.9);
  EXPECT_EQ(sku.seconds, 2592000);
  EXPECT_TRUE(sku.goodsSkuActivity.has_value());
  EXPECT_EQ(sku.currencySymbol, "¥");
  EXPECT_EQ(category.games->at(0).goodsSpuId, "spu1");
  EXPECT_EQ(category.param->at(0).url, "u");

  // The pointer is used twice on the same body: null makes the activity absent, while an empty
  // object makes it present, since none of its keys is required.
  const Json::json_pointer activity("/data/0/spus/0/categories/0/skuList/0/goodsSkuActivity");
  firstOnly[activity] = nullptr;
  EXPECT_FALSE(firstCategory(firstOnly).skuList->at(0).goodsSkuActivity.has_value());
  firstOnly[activity] = Json::object();
  EXPECT_TRUE(firstCategory(firstOnly).skuList->at(0).goodsSkuActivity.has_value());

  // For categories, an object or a text reads as absent instead of raising an error. This is
  // looser than the order list, where an object in place of data fails the answer. The items
  // inside a categories array are still checked for type.
  const std::pair<Json, std::optional<std::size_t>> shapes[] = {{Json::array(), 0},
                                                                {nullptr, std::nullopt},
                                                                {Json::object(), std::nullopt},
                                                                {"text", std::nullopt}};
  for (const auto& [value, size] : shapes) {
    Json body = kGoods;
    body["data"][0]["spus"][0]["categories"] = value;
    const auto read = GoodsInfoResponse::fromJson(body).data->at(0).spus->at(0).categories;
    // The list is reduced to an optional size so that one comparison tells an empty list, size 0,
    // from an absent one.
    EXPECT_EQ(read ? std::optional(read->size()) : std::nullopt, size) << value.dump();
  }

  const auto empty =
      GoodsInfoResponse::fromJson(Json::parse(R"({"code":401,"msg":"m","data":null})"));
  EXPECT_FALSE(empty.data.has_value());
  EXPECT_EQ(empty.code, 401);
  EXPECT_EQ(empty.msg, "m");
}

// One planted error: the value is written at pointer in a copy of the record's canned answer. The
// two locations use different notations, so /data/0/spus/0/level is reported as
// data[0].spus[0].level.
struct WrongType {
  const char* record;
  const char* pointer;
  Json value;
  const char* path;  // the path the error names
};

// Pairs each response name with its canned answer and its decoder. The lambdas drop the decoded
// result, which gives the unrelated fromJson functions one common signature. A new response type
// needs a row here before a wrong-type case can name it, because the lookup uses at(), which
// throws for an unknown key.
const std::map<std::string, std::pair<const Json*, std::function<void(const Json&)>>> kDecoders = {
    {"UserInfoResponse", {&kUserInfo, [](const Json& j) { UserInfoResponse::fromJson(j); }}},
    {"PcUpgradeInfoResponse",
     {&kUpgrade, [](const Json& j) { PcUpgradeInfoResponse::fromJson(j); }}},
    {"OrderStrResponse", {&kOrderStr, [](const Json& j) { OrderStrResponse::fromJson(j); }}},
    {"OrderSubmitResponse",
     {&kOrderSubmit, [](const Json& j) { OrderSubmitResponse::fromJson(j); }}},
    {"UserOrderResponse", {&kOrders, [](const Json& j) { UserOrderResponse::fromJson(j); }}},
    {"GoodsInfoResponse", {&kGoods, [](const Json& j) { GoodsInfoResponse::fromJson(j); }}},
};

TEST(ApiRecords, AWrongTypeAnywhereFailsTheWholeAnswerNamingItsPath) {
  // Values are not converted in either direction: the string "200" fails as a code, and the number
  // 13800000000 fails as a mobile. List positions in a path count the input items, so a bad memory
  // in cat2 is reported at categories[2], although cat2 is second in the decoded list once the
  // null-id item is dropped.
  const WrongType cases[] = {
      {"UserInfoResponse", "/code", "200", "code"},
      {"UserInfoResponse", "/data/gender", 1.5, "data.gender"},
      {"UserInfoResponse", "/data/mobile", 13800000000, "data.mobile"},
      {"UserInfoResponse", "/data", Json::array(), "data"},
      {"PcUpgradeInfoResponse", "/data/now/status", "1", "data.now.status"},
      {"PcUpgradeInfoResponse", "/data", 5, "data"},
      {"PcUpgradeInfoResponse", "/msg", false, "msg"},
      {"OrderStrResponse", "/data/url", 5, "data.url"},
      {"OrderStrResponse", "/code", "200", "code"},
      {"OrderSubmitResponse", "/data/timout", "600", "data.timout"},
      {"UserOrderResponse", "/total", "3", "total"},
      {"UserOrderResponse", "/data", Json::object(), "data"},
      {"UserOrderResponse", "/data/0/ordersDetailList/0/price", "19",
       "data[0].ordersDetailList[0].price"},
      {"UserOrderResponse", "/data/0/ordersDetailList/0", "line", "data[0].ordersDetailList[0]"},
      {"GoodsInfoResponse", "/data/0/spus/0/categories/0/skuList/0/saleNumberSpecial", "1",
       "data[0].spus[0].categories[0].skuList[0].saleNumberSpecial"},
      {"GoodsInfoResponse", "/data/0/spus/0/categories/0/skuList/0/saleNumberSpecial", 1.5,
       "data[0].spus[0].categories[0].skuList[0].saleNumberSpecial"},
      {"GoodsInfoResponse", "/data/0/spus/0/categories/0/skuList/0/goodsSkuActivity/isBuyPc", "1",
       "data[0].spus[0].categories[0].skuList[0].goodsSkuActivity.isBuyPc"},
      {"GoodsInfoResponse", "/data/0/spus/0/categories/0/id", 7,
       "data[0].spus[0].categories[0].id"},
      {"GoodsInfoResponse", "/data/0/spus/0/categories/2/memory", 8,
       "data[0].spus[0].categories[2].memory"},
      {"GoodsInfoResponse", "/data/0/spus/0/categories/0/games/0/status", "on",
       "data[0].spus[0].categories[0].games[0].status"},
      {"GoodsInfoResponse", "/data/0/spus/0/level", "1", "data[0].spus[0].level"},
      {"GoodsInfoResponse", "/data/0/supplierName", Json::array(), "data[0].supplierName"},
  };
  for (const WrongType& c : cases) {
    const auto& [canned, decode] = kDecoders.at(c.record);
    // Working on a copy leaves the shared canned answer intact and makes the planted value the
    // sole difference from an answer that decodes.
    Json body = *canned;
    body[Json::json_pointer(c.pointer)] = c.value;
    // EXPECT_THROW would check just the type of the error; catching it here gives access to its
    // path. Reaching the line after decode means the wrong value was accepted, and ADD_FAILURE
    // records that without stopping the remaining cases.
    try {
      decode(body);
      ADD_FAILURE() << c.record << c.pointer << " accepted " << c.value.dump();
    } catch (const JsonDecodeError& error) {
      EXPECT_EQ(error.path(), c.path) << c.record << c.pointer;
    }
  }
  // The control for the cases above: each canned answer decodes when unchanged, so a failure there
  // comes from the planted value. A top-level array must be rejected by each decoder too.
  for (const auto& [name, decoder] : kDecoders) {
    EXPECT_NO_THROW(decoder.second(*decoder.first)) << name;
    EXPECT_THROW(decoder.second(Json::array()), JsonDecodeError) << name;
  }
}

TEST(ApiRecords, NumberFieldsTakeRealsAndIntegerFieldsDoNot) {
  // A price field accepts both 9.9 and 10, since a server may write a whole price without a
  // fraction. Integer fields refuse fractions, as the 1.5 given to gender and saleNumberSpecial
  // shows above.
  for (const Json& lowPrice : {Json(9.9), Json(10)}) {
    Json body = kGoods;
    body[Json::json_pointer("/data/0/spus/0/categories/0/skuList/0/lowPrice")] = lowPrice;
    EXPECT_NO_THROW(GoodsInfoResponse::fromJson(body)) << lowPrice.dump();
  }
  // Equality goes by numeric value, not by how the number was written. Conversion to an integer
  // follows the same idea: 7.0 gives 7, while 2.5 gives nothing instead of being rounded.
  EXPECT_EQ(JsonNumber(200), JsonNumber(200.0));
  EXPECT_FALSE(JsonNumber(2.5).toInt().has_value());
  EXPECT_EQ(JsonNumber(7.0).toInt(), 7);
  // This is 2^64 - 1, too large for a signed 64-bit integer. Reading it still yields a number, but
  // one that does not count as an integer.
  EXPECT_EQ(JsonNumber::read(Json(18446744073709551615u))->isInteger(), false);
}

TEST(ApiRecords, RequestRecordsWriteTheirKeysInOrder) {
  // Unset fields are mostly written as null, but an unset deviceToken in RequestLogin leaves its
  // key out, so the two login rows differ in their key count. Types differ between requests as
  // well: orderNo is a string in RequestOrderStr and a number in RequestOrderState. The designated
  // initializers must follow the order in which the members are declared.
  const std::pair<Json, const char*> cases[] = {
      {RequestLogin{.deviceToken = "d", .mobile = "m", .password = "p"}.toJson(),
       R"({"deviceToken":"d","mobile":"m","password":"p"})"},
      {RequestLogin{.mobile = "m"}.toJson(), R"({"mobile":"m","password":null})"},
      {RequestRegister{.code = "c", .mobile = "m"}.toJson(),
       R"({"code":"c","mobile":"m","password":null})"},
      {RequestResetPw{.password = "p"}.toJson(), R"({"code":null,"password":"p"})"},
      {RequestOrderStr{.orderNo = "1", .payType = 2, .source = "pc"}.toJson(),
       R"({"orderNo":"1","payType":2,"source":"pc"})"},
      {RequestOrderRenew{.skuId = "s"}.toJson(),
       R"({"skuId":"s","userProductIds":null,"renewalSeconds":null})"},
      {RequestNewOrderCommit{}.toJson(),
       R"({"skuId":null,"couponId":null,"cloudDeviceCategoryId":null,"amount":null,"isApp":null,)"
       R"("buyMachineOrSeconds":null,"activityAmount":null})"},
      {RequestExchangeOne{.userProductId = "u"}.toJson(), R"({"userProductId":"u"})"},
      {RequestOrderState{.orderNo = 42}.toJson(), R"({"orderNo":42})"},
      {RequestUserOrder{.orderStatus = 1, .productType = "CLOUD_MOBILE"}.toJson(),
       R"({"orderType":null,"orderStatus":1,"productType":"CLOUD_MOBILE"})"},
  };
  // Comparing the dumped text checks key order, explicit nulls and number or string form in one
  // step.
  for (const auto& [json, expected] : cases) EXPECT_EQ(json.dump(), expected);
}

}  // namespace
