// What the demo service's answers mean to the screens that read them, over HTTP as the client
// sends it: the default group is the one whose isDefault is 0; login events carry the type codes
// 1 and 2 and the log filters by them; the machine of a log-in is a trusted device whose times
// are in the ISO form; every redeemed code has all the history's columns; the goods name their
// two system versions apart and the pictures they name are PNGs the service serves.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDateTime>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

#include "demo_data.h"
#include "demo_service.h"

namespace {

using demo_service::DemoService;
using demo_service::Json;

constexpr char kMachine[] = "DEMO-TEST-PC";

// An ISO time of the account records ("yyyy-MM-ddTHH:mm:ss.SSS+hh:mm"); invalid otherwise.
QDateTime isoTime(const Json& value) {
  if (!value.is_string()) return {};
  return QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
}

class DemoAnswers : public testing::Test {
 protected:
  void SetUp() override {
    service.start();
    client.emplace(service.baseUrl());
    // The service writes its times to the second.
    loggingIn = QDateTime::currentDateTime();
    loggingIn.setTime(
        QTime(loggingIn.time().hour(), loggingIn.time().minute(), loggingIn.time().second()));
    logIn();
  }
  void TearDown() override { service.stop(); }

  void logIn() {
    const auto answer = client->Post("/api/login/v2?mobile=13800000001&password=demo1234",
                                     {{"devicesId", kMachine}}, "", "application/json");
    ASSERT_TRUE(answer);
    token = Json::parse(answer->body)["data"]["token"];
  }

  httplib::Headers headers() const { return {{"Authorization", token}, {"devicesId", kMachine}}; }

  Json get(const std::string& target) {
    const auto answer = client->Get(target, headers());
    return answer ? Json::parse(answer->body, nullptr, false) : Json();
  }
  Json post(const std::string& target, const Json& body) {
    const auto answer = client->Post(target, headers(), body.dump(), "application/json");
    return answer ? Json::parse(answer->body, nullptr, false) : Json();
  }

  DemoService service{demo_service::seedState()};
  QDateTime loggingIn;  // this machine's clock just before the log-in, to the second
  std::optional<httplib::Client> client;
  std::string token;
};

TEST_F(DemoAnswers, TheDefaultGroupIsTheOneWhoseIsDefaultIsZero) {
  const auto groups = [this] { return get("/api/mobileGroup/list")["data"]; };
  std::set<std::string> defaults;
  std::set<std::string> ordinary;
  for (const Json& group : groups()) {
    (group["isDefault"] == 0 ? defaults : ordinary).insert(group["name"].get<std::string>());
    EXPECT_TRUE(group["isDefault"] == 0 || group["isDefault"] == 1) << group.dump();
  }
  EXPECT_EQ(defaults, (std::set<std::string>{"默认分组"}));
  EXPECT_EQ(ordinary, (std::set<std::string>{"工作室", "账号养护", "挂机", "直播"}));

  // A new group is an ordinary one; the default group cannot be removed; removing a group puts
  // its phones into the default group.
  ASSERT_EQ(post("/api/mobileGroup/save", {{"name", "新分组"}})["code"], 200);
  Json made;
  std::string defaultId;
  for (const Json& group : groups()) {
    if (group["name"] == "新分组") made = group;
    if (group["isDefault"] == 0) defaultId = group["id"];
  }
  ASSERT_TRUE(made.is_object());
  EXPECT_EQ(made["isDefault"], 1);
  EXPECT_EQ(post("/api/mobileGroup/remove/", {{"id", defaultId}})["msg"], "默认分组不能删除");
  ASSERT_EQ(post("/api/mobileGroup/move?userMobileGroupId=" + made["id"].get<std::string>() +
                     "&userProductIds=100001",
                 Json::object())["code"],
            200);
  ASSERT_EQ(post("/api/mobileGroup/remove/", {{"id", made["id"]}})["code"], 200);
  const Json phones = get("/api/userProduct/rewShiftList")["data"];
  for (const Json& phone : phones) {
    if (phone["id"] == "100001") {
      EXPECT_EQ(phone["groupId"], defaultId);
    }
  }
}

TEST_F(DemoAnswers, LoginEventsCarryTheirTypeCodesAndTheLogFiltersByThem) {
  // The newest event is this log-in, from loopback.
  const Json all = get("/api/user/login/info/page?pageNum=1&pageSize=10");
  ASSERT_FALSE(all["data"].empty());
  EXPECT_EQ(all["data"][0]["loginType"], 1);
  EXPECT_EQ(all["data"][0]["ipAddr"], "127.0.0.1");

  // A log-out is a type 2 event; the next log-in a type 1 before it.
  ASSERT_EQ(get("/api/logout")["code"], 200);
  logIn();
  const Json after = get("/api/user/login/info/page?pageNum=1&pageSize=10")["data"];
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0]["loginType"], 1);
  EXPECT_EQ(after[1]["loginType"], 2);
  EXPECT_EQ(after[2]["loginType"], 1);

  struct Filter {
    const char* query;
    Json type;
  };
  for (const Filter& filter : {Filter{"loginType=1", 1}, Filter{"loginType=2", 2}}) {
    const Json page =
        get(std::string("/api/user/login/info/page?pageNum=1&pageSize=50&") + filter.query);
    EXPECT_GT(page["total"].get<int>(), 1) << filter.query;
    for (const Json& event : page["data"])
      EXPECT_EQ(event["loginType"], filter.type) << filter.query;
  }
  const Json logins = get("/api/user/login/info/page?pageNum=1&pageSize=10&loginType=1");
  EXPECT_EQ(logins["data"][0]["createTime"], after[0]["createTime"]) << "the log-in is listed";
  // The other filters narrow what the type lets through.
  const Json fromLoopback =
      get("/api/user/login/info/page?pageNum=1&pageSize=50&loginType=2&ipAddr=127.0.0.1");
  EXPECT_EQ(fromLoopback["total"], 1);
}

TEST_F(DemoAnswers, TheMachineOfALogInIsATrustedDeviceWithItsTimesInTheIsoForm) {
  const Json devices = get("/api/user/login/device/page?pageNum=1&pageSize=10")["data"];
  const QDateTime answered = QDateTime::currentDateTime();
  Json machine;
  for (const Json& device : devices) {
    if (device["deviceNo"] == kMachine) machine = device;
    for (const char* key : {"createTime", "lastTime"}) {
      EXPECT_TRUE(isoTime(device[key]).isValid()) << key << ": " << device.dump();
    }
  }
  ASSERT_TRUE(machine.is_object()) << devices.dump();
  EXPECT_EQ(machine["isOnLine"], 1);
  EXPECT_EQ(machine["clientType"], 5);
  // Both are this log-in's, in this machine's time: from the log-in on, before the answer.
  const QDateTime created = isoTime(machine["createTime"]);
  const QDateTime last = isoTime(machine["lastTime"]);
  EXPECT_LE(loggingIn, created) << machine.dump();
  EXPECT_LE(created, last) << machine.dump();
  EXPECT_LE(last, answered) << machine.dump();

  const Json logins = get("/api/user/login/device/detail/page?pageNum=1&pageSize=10&uldId=" +
                          machine["id"].get<std::string>())["data"];
  ASSERT_EQ(logins.size(), 1u) << logins.dump();
  EXPECT_EQ(logins[0]["createTime"], machine["lastTime"]);
  // A device of the seed has log-ins of its own, none older than seven days.
  const Json seeded =
      get("/api/user/login/device/detail/page?pageNum=1&pageSize=10&uldId=5001")["data"];
  ASSERT_FALSE(seeded.empty());
  for (const Json& login : seeded) {
    EXPECT_LE(isoTime(login["createTime"]).daysTo(answered), 7) << login.dump();
  }
}

TEST_F(DemoAnswers, EveryRedeemedCodeHasAllTheColumnsOfTheHistory) {
  ASSERT_EQ(post("/api/productCode/exchangeBuy", Json::array({"VEYRA-DEMO-0001"}))["code"], 200);
  ASSERT_EQ(post("/api/productCode/exchangeRenewal",
                 {{"exchangeCode", "VEYRA-DEMO-0001"}, {"userProductId", "100001"}})["code"],
            200);
  const Json records = get("/api/productCode/list?pageNum=1&pageSize=10")["data"];
  ASSERT_EQ(records.size(), 3u);
  struct Expected {
    Json type;
    const char* goods;
  };
  const Expected expected[] = {{1, "标准版 7天"}, {0, "标准版 30天"}, {0, "标准版 30天"}};
  std::set<std::string> orderNumbers;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Json& record = records[i];
    EXPECT_EQ(record["exchangeType"], expected[i].type) << record.dump();
    EXPECT_EQ(record["goodsName"], expected[i].goods) << record.dump();
    EXPECT_TRUE(isoTime(record["exchangeTime"]).isValid()) << record.dump();
    ASSERT_TRUE(record["codeNo"].is_string()) << record.dump();
    EXPECT_FALSE(record["codeNo"].get<std::string>().empty());
    orderNumbers.insert(record["codeNo"]);
  }
  EXPECT_EQ(orderNumbers.size(), records.size()) << "each redemption has its own number";
}

TEST_F(DemoAnswers, TheGoodsNameTheirSystemVersionsApartAndServeTheirPictures) {
  const Json spu = get("/api/goods/v3/goods/allInfoCategoryPC")["data"][0]["spus"][0];
  std::set<std::string> versions;
  std::vector<std::string> pictures{spu["iconImgUrl"]};
  for (const Json& category : spu["categories"]) {
    versions.insert(category["supplierName"].get<std::string>());
    for (const Json& feature : category["param"]) pictures.push_back(feature["imgUrl"]);
    for (const Json& game : category["games"]) pictures.push_back(game["coverUrl"]);
  }
  EXPECT_EQ(versions.size(), spu["categories"].size());
  EXPECT_FALSE(versions.contains("Veyra云"));
  for (const std::string& url : pictures) {
    ASSERT_EQ(url.rfind(service.baseUrl() + "/pictures/", 0), 0u) << url;
    const auto answer = client->Get(url.substr(service.baseUrl().size()));
    ASSERT_TRUE(answer) << url;
    EXPECT_EQ(answer->status, 200) << url;
    const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(answer->body.data()),
                                            int(answer->body.size()), "PNG");
    EXPECT_FALSE(picture.isNull()) << url;
    EXPECT_EQ(picture.size(), QSize(64, 64)) << url;
  }
}

}  // namespace
