// The device calls against the loopback fake service: what each call puts on the wire, the
// batch operations by name, and the decoding of the device, group and record answers.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <set>

#include "commons/log/brix_logs.h"
#include "commons/network/request/utils/device_module.h"
#include "module_service_fixture.h"

namespace {

using api_test::fixture;
using api_test::WireRequest;

// Adds to the shared fixture a short way to build the request that the batch operations take.
class DeviceModule : public api_test::ModuleServiceTest {
 protected:
  // Both parts are optional. A caller that leaves out root gets null in the body, which differs
  // from false: the root operation sends false to turn root off.
  static RequestBatchManager batch(std::optional<std::vector<QString>> ids,
                                   std::optional<bool> root = std::nullopt) {
    return RequestBatchManager{std::move(ids), root};
  }
};

// The table pins the wire format of the device calls. Part of what is expected comes from the
// calls and not from their callers, such as sortType=3 in the record queries, pageSize=200 for the
// scheduled restarts and supplierCode for a new group. An optional query value that is absent
// leaves its bare name, as with groupId.
TEST_F(DeviceModule, EveryCallSendsItsMethodTargetAndBody) {
  using namespace device_module;
  const std::vector<CallCase> cases = {
      // Lists, groups, connection data and promotions.
      {"devices without a group",
       [] { return run(getDevices(1)).status; },
       {{"GET", "/api/userProduct/rewShiftList?groupId&isMacroNo=1", ""}}},
      {"devices of one group",
       [] { return run(getDevices(0, QStringLiteral("5521"))).status; },
       {{"GET", "/api/userProduct/rewShiftList?groupId=5521&isMacroNo=0", ""}}},
      {"all groups",
       [] { return run(getGroups(Json::object())).status; },
       {{"GET", "/api/mobileGroup/list", ""}}},
      {"one group",
       [] {
         // The filter object turns into the query, one key to one parameter. The empty object of
         // the case before gives a target with no question mark at all.
         return run(getGroups(Json{{"id", "5522"}})).status;
       },
       {{"GET", "/api/mobileGroup/list?id=5522", ""}}},
      {"device order",
       [] {
         // The caller's JSON is the body as it stands. Ids are texts here and whole numbers in the
         // group order below, and neither is converted.
         return run(saveDevicesOrder(Json::parse(R"([{"id":"1","sort":1},{"id":"2","sort":2}])")))
             .status;
       },
       {{"POST", "/api/userProduct/update/sort", R"([{"id":"1","sort":1},{"id":"2","sort":2}])"}}},
      {"group order",
       [] { return run(saveDeviceGroupsOrder(Json::parse(R"([{"id":5521,"sort":0}])"))).status; },
       {{"POST", "/api/mobileGroup/update/sort", R"([{"id":5521,"sort":0}])"}}},
      {"connection data",
       [] {
         // The caller passes just the ids; batchToken adds the two times of 86400 and isRefresh
         // itself.
         return run(batchToken({"1", "2"})).status;
       },
       {{"POST", "/api/phone/connect/phone/yhBatchV2",
         R"({"upIds":["1","2"],"onlineTimeSeconds":86400,"idleTime":86400,"isRefresh":1})"}}},
      {"shake off",
       [] {
         // The command text must arrive unchanged, including the equals sign at its end with
         // nothing after it.
         return run(startSwipe({"pod-1"}, "dg config -a sensor.mock=true -a sensor.path=")).status;
       },
       {{"POST", "/api/phone/command",
         R"({"codeList":["pod-1"],"command":"dg config -a sensor.mock=true -a sensor.path="})"}}},
      {"activities",
       [] { return run(getActivityList()).status; },
       {{"POST", "/api/sys/activity/v2/queryPictureList", "{}"}}},
      {"one activity",
       [] { return run(getActivityInfo("ACT01")).status; },
       {{"POST", "/api/sys/activity/v2/queryActivityV2List", R"({"activityCode":"ACT01"})"}}},
      {"own brands",
       [] { return run(deviceInfoList()).status; },
       {{"GET", "/api/mobileBrand/lumo/listPc", ""}}},
      {"zijie brands",
       [] { return run(deviceInfoListZijie()).status; },
       {{"GET", "/api/userProduct/selectPodProperty", ""}}},
      {"baidu manufacturers",
       [] { return run(deviceInfoListBaidu()).status; },
       {{"GET", "/api/mobileBrand/bd/list", ""}}},

      // Batch operations by name.
      {"root on",
       [] {
         // The inner braces build the id list and the outer ones the optional that holds it. The
         // operation name picks the endpoint, and root passes through as given.
         return run(batchManger(batch({{"1", "2"}}, true), "一键root")).status;
       },
       {{"POST", "/api/phone/rootBatchBody", R"({"productIds":["1","2"],"root":true})"}}},
      {"root off",
       [] { return run(batchManger(batch({{"1"}}, false), "一键root")).status; },
       {{"POST", "/api/phone/rootBatchBody", R"({"productIds":["1"],"root":false})"}}},
      {"factory reset",
       [] { return run(batchManger(batch({{"1"}}), "恢复出厂", "baiduyun")).status; },
       {{"POST", "/api/phone/resetBatchBody", R"({"productIds":["1"],"root":null})"}}},
      {"restart",
       [] {
         // No root is given, so the body says null. Restart shares the request type with the root
         // switch and differs in the endpoint.
         return run(batchManger(batch({{"1", "2"}}), "重启")).status;
       },
       {{"POST", "/api/phone/restartBatchBody", R"({"productIds":["1","2"],"root":null})"}}},
      {"random model",
       [] {
         // This name leads to two requests: the brand list, then the change with a brand taken
         // from it. The fixed brandId=4417 can be expected although the pick is random only if
         // random_brands.json offers no other usable id. The comma between the pods is encoded as
         // %2C. Without pods both requests still go out, with podIds empty.
         return run(batchManger(batch({{"pod-1", "pod-2"}}), "设备大师(随机)")).status;
       },
       {{"GET", "/api/mobileBrand/lumo/list", ""},
        {"GET", "/api/userProduct/cloud/lumo/randomMobile?podIds=pod-1%2Cpod-2&brandId=4417", ""}}},
      {"random model without pods",
       [] { return run(batchManger(batch(std::nullopt), "设备大师(随机)")).status; },
       {{"GET", "/api/mobileBrand/lumo/list", ""},
        {"GET", "/api/userProduct/cloud/lumo/randomMobile?podIds=&brandId=4417", ""}}},
      {"random model of baiduyun",
       [] { return run(batchManger(batch({{"1"}}), "设备大师(随机)", "baiduyun")).status; },
       {{"POST", "/api/phone/renewPhoneBatchBody", R"({"productIds":["1"],"root":null})"}}},

      // Operations on phones and groups.
      {"move to a group",
       [] {
         // The ids are repeated parameters: three ids give userProductIds three times. They sit in
         // the target, so this POST has an empty body.
         return run(moveGroup(RequestMoveGroup{{{"1", "2", "3"}}, 5522})).status;
       },
       {{"POST",
         "/api/mobileGroup/move?userProductIds=1&userProductIds=2&userProductIds=3"
         "&userMobileGroupId=5522",
         ""}}},
      {"rename a phone",
       [] {
         // The name is encoded as UTF-8 bytes, three for each of the two Chinese characters, and
         // the space becomes a plus sign.
         return run(updateDeviceName(RequestUpdateProduct{"1", "云机 01"})).status;
       },
       {{"PUT", "/api/userProduct?id=1&name=%E4%BA%91%E6%9C%BA+01", ""}}},
      {"replace a phone",
       [] { return run(replaceDevices("1", 1)).status; },
       {{"GET", "/api/phone/newPhone3?productId=1&ipTransfer=1", ""}}},
      {"restart an app",
       [] {
         return run(batchApplication(
                        RequestBathApplication{{{"1", "2"}}, "restart", "com.tencent.mm"}))
             .status;
       },
       {{"POST", "/api/userProduct/exec",
         R"({"upIds":["1","2"],"commandType":"restart","pkg":"com.tencent.mm"})"}}},
      {"custom model",
       [] {
         // Uses the same endpoint as the random model, but the caller names the brand, so no brand
         // list is fetched first.
         return run(changeDeviceBrand(Json{{"podIds", "pod-1,pod-2"}, {"brandId", "m-101"}}))
             .status;
       },
       {{"GET", "/api/userProduct/cloud/lumo/randomMobile?podIds=pod-1%2Cpod-2&brandId=m-101",
         ""}}},
      {"manual model",
       [] {
         // Several arguments are plain numbers told apart by position alone. Their values differ
         // on purpose of the check: 7 is mbId, 0 is setUpType, 1 is modelType and 8 is
         // modelLength, so a swap shows in the body.
         return run(changeDeviceBrandBaidu(7, {"1", "2"}, 0, "SM-G9980", 1, 8)).status;
       },
       {{"POST", "/api/userProduct/bd/replaceMobile",
         R"({"mbId":7,"upIds":["1","2"],"setUpType":0,"model":"SM-G9980","modelType":1,"modelLength":8})"}}},
      {"batch rename",
       [] {
         return run(batchRename(RequestBathRename{{{"1", "2"}}, "云机", 1, 3})).status;
       },
       {{"POST", "/api/userProduct/update/name",
         R"({"upIds":["1","2"],"name":"云机","initialSize":1,"serialNumberDigit":3})"}}},
      {"new group",
       [] { return run(newGroup("工作室")).status; },
       {{"POST", "/api/mobileGroup/save", R"({"supplierCode":"lumoyun","name":"工作室"})"}}},
      {"delete a group",
       [] { return run(deleteGroup(5522)).status; },
       {{"POST", "/api/mobileGroup/remove/", R"({"id":5522})"}}},
      {"rename a group",
       [] {
         // sort belongs to the body although a rename does not set it; it is sent as null.
         return run(updateGroupName(RequestUpdateGroupName{5522, "新分组"})).status;
       },
       {{"POST", "/api/mobileGroup/edit", R"({"id":5522,"name":"新分组","sort":null})"}}},
      {"new scheduled restart",
       [] {
         // The four numbers are positional: hour 6, minute 0, second 30, circulateNum 10. Being
         // all different, they reveal any mix-up in the body.
         return run(deviceRestartConfig(DeviceRestartConfig{{{"1", "2"}}, 6, 0, 30, 10})).status;
       },
       {{"POST", "/api/userProduct/custom/restart",
         R"({"userProductIds":["1","2"],"hour":6,"minute":0,"second":30,"circulateNum":10})"}}},
      {"changed scheduled restart",
       [] {
         // Changing a task takes the task's own id as one text, where creating it took a list of
         // phone ids.
         return run(deviceUpdateConfig(DeviceUpdateConfig{"r-77", 1, 2, 3, 4})).status;
       },
       {{"POST", "/api/userProduct/update/custom/restart",
         R"({"id":"r-77","hour":1,"minute":2,"second":3,"circulateNum":4})"}}},
      {"clipboard history",
       [] {
         // The ids are joined into one parameter, 1,2 with its comma encoded. Moving phones to a
         // group repeats the parameter instead, so the two forms are not interchangeable.
         return run(getClipboardContent({"1", "2"})).status;
       },
       {{"GET", "/api/phone/cloud/paste?productIds=1%2C2", ""}}},

      // Authorisation, transfer and scheduled restarts.
      {"lend phones",
       [] {
         // The values after the code are hour 48, isAuthorizedOperate 1 and isResidue 0. No day is
         // given, so its bare name stands in the query before hour.
         return run(deviceAuthOther(
                        DeviceAuthOther{{{"1", "2"}}, "13800000001", "a1b2c3", 48, 1, 0}))
             .status;
       },
       {{"POST",
         "/api/userProduct/authorize?productIds=1&productIds=2&mobile=13800000001&code=a1b2c3"
         "&day&hour=48&isAuthorizedOperate=1&isResidue=0",
         ""}}},
      {"add time",
       [] {
         return run(deviceAuthAddTimes({AuthAddTimesData{"a-9001", 24}})).status;
       },
       {{"POST", "/api/userProduct/authorizeTime", R"([{"authId":"a-9001","time":24}])"}}},
      {"end authorisations",
       [] {
         // Three levels of braces: the request, the optional inside it, and the list inside the
         // optional.
         return run(deviceAuthCancelBatch(RequestBatchCancelAuth{{{"a-1", "a-2"}}})).status;
       },
       {{"POST", "/api/userProduct/cancelAuthorizeBatch", R"({"authIds":["a-1","a-2"]})"}}},
      {"give back all",
       [] { return run(deviceAuthCancelAll(2)).status; },
       {{"POST", "/api/userProduct/cancelAll", R"({"type":2})"}}},
      {"authorisation records",
       [] { return run(deviceAuthRecord(1, "LM 8", 2, 20, -1)).status; },
       {{"GET",
         "/api/userProduct/authorizeRecordV2PC?type=1&status=-1&filterKey=LM+8&pageNum=2"
         "&pageSize=20&sortType=3",
         ""}}},
      {"transfer",
       [] {
         // The request gives reset 1, the code and ipTransfer 0. The body also carries codeMobile
         // as null and codeType as 1, which are not set here.
         return run(deviceTransfer(
                        DeviceTransferOther{{{"1", "2"}}, "13900000002", 1, "x9y8z7", 0}))
             .status;
       },
       {{"POST", "/api/userProduct/shift",
         R"({"upIds":["1","2"],"mobile":"13900000002","reset":1,"codeMobile":null,"code":"x9y8z7","codeType":1,"ipTransfer":0})"}}},
      {"transfer records",
       [] { return run(deviceTransferRecord(1, 10)).status; },
       {{"GET", "/api/userProduct/shift/page?filterKey=&pageNum=1&pageSize=10&sortType=3", ""}}},
      {"phones of a transfer",
       [] { return run(getDeviceTransferDetail("s-301", 1, 10)).status; },
       {{"GET", "/api/userProduct/shift/detail/page?cloudShiftId=s-301&pageNum=1&pageSize=10",
         ""}}},
      {"scheduled restarts",
       [] { return run(deviceRestartRecordV2()).status; },
       {{"GET", "/api/userProduct/custom/restart/list/v2?pageNum=1&pageSize=200", ""}}},
      {"delete scheduled restarts",
       [] {
         return run(deviceRestartDelete(RequestRestartDelete{{{"r-77", "r-78"}}})).status;
       },
       {{"POST", "/api/userProduct/delete/custom/macro", R"({"ids":["r-77","r-78"]})"}}},
      {"phones of a scheduled restart",
       [] { return run(getDeviceRestartDetail("r-77", 2, 50)).status; },
       {{"GET",
         "/api/userProduct/custom/restart/userProductList?macroId=r-77&pageNum=2&pageSize=50",
         ""}}},
  };
  routeEnvelopes(cases);
  // Follows routeEnvelopes so that the brand route ends up with a list that holds a brand id.
  // Without a usable id the random model stops after its first request, and the two cases that
  // expect a second one would fail.
  answerFile("GET", "/api/mobileBrand/lumo/list", "random_brands.json");
  expectRequests(cases);
}

TEST_F(DeviceModule, DeviceListKeepsAll47KeysInOrderWithTheirTypes) {
  answerFile("GET", "/api/userProduct/rewShiftList", "device_list.json");
  const auto result = run(device_module::getDevices(0));
  ASSERT_EQ(result.status, Status::completed);
  const DevicesListResponse& list = *result.data;
  EXPECT_EQ(list.code, 200);
  EXPECT_EQ(list.msg, "操作成功");
  ASSERT_TRUE(list.data);
  ASSERT_EQ(list.data->size(), 2u);

  // The raw fixture is the reference: what the decoded devices write back is held against what the
  // service sent.
  const Json sent = fixture("device_list.json")["data"];
  for (std::size_t i = 0; i < 2; ++i) {
    const Json written = (*list.data)[i].toJson();
    EXPECT_EQ(written.size(), 47u);
    // Text comparison covers key order and number form as well as values, none of which a
    // field-by-field check would show together.
    EXPECT_EQ(written.dump(), sent[i].dump()) << "device " << i;
  }
  // An integer id stays an integer, a text id a text.
  EXPECT_TRUE((*list.data)[0].id.is_number_integer());
  // The two devices carry ids of different types. Forcing them into one type would change what
  // toJson writes back.
  EXPECT_TRUE((*list.data)[1].id.is_string());
  EXPECT_EQ((*list.data)[1].cloudId, "pod-7f3a9c02");

  // A new record writes the same keys, in the same order, all null.
  const Json empty = DeviceData{}.toJson();
  // Must be fatal: the loop below advances key in step with it, and a record with more keys than
  // the fixture's would run key past its end.
  ASSERT_EQ(empty.size(), 47u);
  auto key = sent[0].begin();
  for (auto it = empty.begin(); it != empty.end(); ++it, ++key) {
    EXPECT_EQ(it.key(), key.key());
    EXPECT_TRUE(it->is_null()) << it.key();
  }
}

// With a failure code, data that is present becomes an empty list whatever it holds; null or
// missing data stays absent. The list is filled on code 200.
TEST_F(DeviceModule, DeviceListIsFilledOnlyOnSuccess) {
  const Json devices = fixture("device_list.json")["data"];
  struct Case {
    const char* name;
    Json answer;
    std::optional<std::size_t> size;  // none: the list is absent
  };
  // The second row proves that data is not decoded after a failure code: the text "none" is no
  // list, yet the call completes with a size of 0.
  const Case cases[] = {
      {"failure code with devices", {{"code", 500}, {"msg", "系统繁忙"}, {"data", devices}}, 0},
      {"failure code with data of another type", {{"code", 500}, {"data", "none"}}, 0},
      {"no data", {{"code", 200}, {"msg", "ok"}, {"data", nullptr}}, std::nullopt},
      {"missing data", {{"code", 500}}, std::nullopt},
      {"success", {{"code", 200}, {"data", devices}}, 2},
  };
  for (const auto& c : cases) {
    answer("GET", "/api/userProduct/rewShiftList", c.answer);
    const auto result = run(device_module::getDevices(0));
    // A code of 500 inside the answer is still a completed call, so callers have to look at code
    // and not just at status.
    ASSERT_EQ(result.status, Status::completed) << c.name;
    EXPECT_EQ(result.data->code, c.answer["code"].get<int>()) << c.name;
    // Fatal because the size check below dereferences both optionals; they must agree on being
    // present first.
    ASSERT_EQ(result.data->data.has_value(), c.size.has_value()) << c.name;
    if (c.size) {
      EXPECT_EQ(result.data->data->size(), *c.size) << c.name;
    }
  }
}

TEST_F(DeviceModule, MalformedRecordsFailTheCallWithTheFieldsPath) {
  Json badDevice = fixture("device_list.json");
  // Each of the three fixtures is damaged in one field of one record, so the path in the exception
  // has a single right value.
  badDevice["data"][1]["isMacro"] = "1";
  Json badGroup = fixture("group_list.json");
  badGroup["data"][1]["sort"] = "2";
  Json badModel = fixture("brand_list_pc.json");
  // Sits two levels deep and is a number, though not a whole one: 1.5 must be refused and not cut
  // to 1.
  badModel["data"][0]["mobileBrandList"][1]["status"] = 1.5;

  answer("GET", "/api/userProduct/rewShiftList", badDevice);
  answer("GET", "/api/mobileGroup/list", badGroup);
  answer("GET", "/api/mobileBrand/lumo/listPc", badModel);

  // std::function lets calls with different result types share one table. The paths count from
  // zero, so data[1] is the second record.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { run(device_module::getDevices(0)); }, "data[1].isMacro"},
      // A group list that does not decode is an error, never an empty list taken for success.
      {[] { run(device_module::getGroups(Json::object())); }, "data[1].sort"},
      {[] { run(device_module::deviceInfoList()); }, "data[0].mobileBrandList[1].status"},
  };
  for (const auto& [call, path] : cases) {
    try {
      call();
      // Reached when the call did not throw. It records a failure without leaving the test, so the
      // remaining cases still run.
      ADD_FAILURE() << path << " decoded";
    } catch (const JsonDecodeError& error) {
      // The path must name the exact field, through nested lists too, since it is what tells a
      // maintainer which record was malformed.
      EXPECT_EQ(error.path(), path);
    }
  }
}

TEST_F(DeviceModule, GroupListKeepsAll13Keys) {
  answerFile("GET", "/api/mobileGroup/list", "group_list.json");
  const auto result = run(device_module::getGroups(Json{{"id", "5522"}}));
  ASSERT_EQ(result.status, Status::completed);
  const GroupResponse& groups = *result.data;
  EXPECT_EQ(groups.total, 2);
  EXPECT_EQ(groups.code, 200);
  EXPECT_EQ(groups.msg, "查询成功");
  ASSERT_TRUE(groups.data);
  const Json sent = fixture("group_list.json")["data"];
  // Must hold before the loop, which indexes the decoded list by the size of the fixture's.
  ASSERT_EQ(groups.data->size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ((*groups.data)[i].toJson().dump(), sent[i].dump());
  }
  // A record with nothing set writes the full set of keys too, so unset fields are not dropped.
  EXPECT_EQ(GroupData{}.toJson().size(), 13u);

  answer("GET", "/api/mobileGroup/list", {{"code", 200}, {"data", nullptr}});
  // The null list is absent, not empty. Reading it from the temporary result is fine because that
  // lives until the end of the statement.
  EXPECT_FALSE(run(device_module::getGroups(Json::object())).data->data);
}

TEST_F(DeviceModule, BrandListsDecodeTheirModels) {
  answerFile("GET", "/api/mobileBrand/lumo/listPc", "brand_list_pc.json");
  const auto result = run(device_module::deviceInfoList());
  ASSERT_TRUE(result.data && result.data->data);
  // Refers into result, which therefore has to stay alive while the brands are checked.
  const auto& brands = *result.data->data;
  ASSERT_EQ(brands.size(), 2u);
  EXPECT_EQ(brands[0].brandName, "小米");
  ASSERT_TRUE(brands[0].mobileBrandList);
  ASSERT_EQ(brands[0].mobileBrandList->size(), 2u);
  EXPECT_EQ((*brands[0].mobileBrandList)[1].paasBrandId, "m-102");
  EXPECT_EQ((*brands[0].mobileBrandList)[1].propertyName, "Redmi K60");
  // The same key occurs on two levels. In a brand it is a decoded list of models, while inside a
  // model it is compared as plain Json, here an empty array.
  EXPECT_EQ((*brands[0].mobileBrandList)[1].mobileBrandList, Json::array());
  // The second brand has no decoded list, which must show as absent so that it differs from a
  // brand with an empty one.
  EXPECT_FALSE(brands[1].mobileBrandList);
  EXPECT_EQ(brands[1].parentId, 0);

  // The code does not matter; data null is absent and an empty array an empty list.
  answer("GET", "/api/userProduct/selectPodProperty", {{"code", 500}, {"data", Json::array()}});
  const auto empty = run(device_module::deviceInfoListZijie());
  ASSERT_TRUE(empty.data->data);
  EXPECT_TRUE(empty.data->data->empty());
  answer("GET", "/api/userProduct/selectPodProperty", {{"code", 200}, {"data", nullptr}});
  EXPECT_FALSE(run(device_module::deviceInfoListZijie()).data->data);
}

// Three record calls are routed together, then read one after the other. Writing the first row
// back and comparing it with the fixture checks its fields without naming them one by one.
TEST_F(DeviceModule, RecordPagesDecodeAndWriteTheirRowsBack) {
  answerFile("GET", "/api/userProduct/authorizeRecordV2PC", "auth_records.json");
  answerFile("GET", "/api/userProduct/shift/page", "transfer_records.json");
  answerFile("GET", "/api/userProduct/custom/restart/list/v2", "restart_tasks.json");

  const auto auth = run(device_module::deviceAuthRecord(1, "", 1, 10, 1));
  ASSERT_TRUE(auth.data && auth.data->data);
  // total is 31 while the page holds one row, so it must be read from the answer and not counted
  // from data.
  EXPECT_EQ(auth.data->total, 31);
  ASSERT_EQ(auth.data->data->size(), 1u);
  EXPECT_EQ(auth.data->data->front().toJson().dump(),
            fixture("auth_records.json")["data"][0].dump());
  EXPECT_EQ(AuthRecordData{}.toJson().size(), 20u);

  const auto transfers = run(device_module::deviceTransferRecord(1, 10));
  ASSERT_TRUE(transfers.data && transfers.data->data);
  // rows is a separate key from data: it is an empty array here even though data has a row.
  EXPECT_EQ(transfers.data->rows, Json::array());
  EXPECT_EQ(transfers.data->data->front().toJson().dump(),
            fixture("transfer_records.json")["data"][0].dump());

  // The task list's code may come as the real 200.0; numbers are written back as received.
  const auto tasks = run(device_module::deviceRestartRecordV2());
  // The code is optional in this answer, so its presence is asserted before the next line
  // dereferences it.
  ASSERT_TRUE(tasks.data && tasks.data->code && tasks.data->data);
  EXPECT_EQ(*tasks.data->code, JsonNumber(200));
  const RestartRecordData& task = tasks.data->data->front();
  EXPECT_EQ(task.createDate, "2024-05-20 12:00:00");
  EXPECT_EQ(task.updateDate, "2024-05-21 06:00:00");
  EXPECT_EQ(task.toJson().dump(), fixture("restart_tasks.json")["data"][0].dump());

  // An empty page is an empty list, a page without data an absent one.
  answer("GET", "/api/userProduct/authorizeRecordV2PC",
         {{"code", 200}, {"total", 0}, {"data", Json::array()}});
  const auto emptyPage = run(device_module::deviceAuthRecord(2, "", 1, 10, -1));
  ASSERT_TRUE(emptyPage.data->data);
  EXPECT_TRUE(emptyPage.data->data->empty());
  answer("GET", "/api/userProduct/authorizeRecordV2PC", {{"code", 200}, {"data", nullptr}});
  EXPECT_FALSE(run(device_module::deviceAuthRecord(2, "", 1, 10, -1)).data->data);
}

// Six answers that give no usable brand id, for different reasons. The call must neither throw nor
// report a transport error: it completes with code -1 and its own message.
TEST_F(DeviceModule, RandomModelWithoutUsableBrandIdsMakesOneRequestAndFails) {
  // In order: brands without a list of children; children without a usable brandId; a failure
  // code; data that is an object and not a list; a code sent as text; an answer that is no object.
  // The fourth and fifth do contain a brandId of 1, which must still not be used.
  const char* answers[] = {
      R"({"code":200,"data":[{"brandName":"小米"},{"children":"x"},"brand"]})",
      R"({"code":200,"data":[{"children":[{"brandId":null},{"brandId":""},"child"]}]})",
      R"({"code":500,"msg":"系统繁忙","data":null})",
      R"({"code":200,"data":{"children":[{"brandId":1}]}})",
      R"({"code":"200","data":[{"children":[{"brandId":1}]}]})",
      R"("not a map")",
  };
  for (const char* text : answers) {
    // Resets the count for this round, since the check for one request at the end would otherwise
    // add up over the answers.
    service.clearRequests();
    answer("GET", "/api/mobileBrand/lumo/list", Json::parse(text));
    const auto result = run(device_module::batchManger(batch({{"pod-1"}}), "设备大师(随机)"));
    ASSERT_EQ(result.status, Status::completed) << text;
    EXPECT_EQ(result.data->code, -1) << text;
    EXPECT_EQ(result.data->msg, "获取随机参数失败");
    // One request means the brand list was asked for and the model change was not sent.
    EXPECT_EQ(service.requestCount(), 1u) << text;
  }
}

TEST_F(DeviceModule, RandomModelPicksEveryCandidateInTime) {
  // The two candidates have ids of different types, the text m-1 and the number 2. Both must be
  // usable.
  answer("GET", "/api/mobileBrand/lumo/list",
         Json::parse(R"({"code":200,"data":[{"children":[{"brandId":"m-1"},{"brandId":2}]}]})"));
  answer("GET", "/api/userProduct/cloud/lumo/randomMobile", {{"code", 200}, {"data", nullptr}});
  // With one generator per call seeded the same way every pick would be the same brand; the
  // chance that 40 fair picks of two miss one is 2^-39.
  std::set<std::string> picked;
  // Stops as soon as both brands have been seen, which for fair picks takes three rounds on
  // average. The limit of 40 just bounds a run that never sees the second one.
  for (int i = 0; i < 40 && picked.size() < 2; ++i) {
    service.clearRequests();
    ASSERT_EQ(run(device_module::batchManger(batch({{"pod-1"}}), "设备大师(随机)")).status,
              Status::completed);
    const auto requests = service.requests();
    // Fatal because the next line reads the second request, the model change whose query shows the
    // brand picked.
    ASSERT_EQ(requests.size(), 2u);
    picked.insert(requests[1].query);
  }
  // Checks the exact queries, so the text id and the number id must both appear without quotes or
  // other changes.
  EXPECT_EQ(picked, (std::set<std::string>{"podIds=pod-1&brandId=m-1", "podIds=pod-1&brandId=2"}));
}

TEST_F(DeviceModule, UnknownOperationSendsNothing) {
  const auto result = run(device_module::batchManger(batch({{"1"}}), "关机"));
  // An unknown name is reported as an error status. The missing brand id above also uses code -1
  // but in a completed result, so the code alone does not tell the two apart.
  ASSERT_EQ(result.status, Status::error);
  ASSERT_TRUE(result.message);
  EXPECT_EQ(result.message->code(), -1);
  EXPECT_EQ(result.message->msg(), "不支持的操作: 关机");
  EXPECT_FALSE(result.data);
  // The name is refused before anything reaches the network, so an unsupported operation cannot
  // act on a phone.
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(DeviceModule, TransportFailuresOfEitherRandomModelRequestAreErrors) {
  // The brand list answers, the model change fails with HTTP 404.
  answerFile("GET", "/api/mobileBrand/lumo/list", "random_brands.json");
  // The last argument is the HTTP status. It is expected back as the code of the error message, in
  // contrast to a code inside a decoded answer.
  answer("GET", "/api/userProduct/cloud/lumo/randomMobile", Json::object(), 404);
  const auto second = run(device_module::batchManger(batch({{"pod-1"}}), "设备大师(随机)"));
  ASSERT_EQ(second.status, Status::error);
  EXPECT_EQ(second.message->code(), 404);
  // Two requests show that the failure came from the model change, after the brand list had been
  // fetched.
  EXPECT_EQ(service.requestCount(), 2u);

  // Nothing listens: the first request fails and no second one follows.
  QTcpServer closed;
  // Listening without naming a port lets the system choose a free one, which gives an address that
  // nothing will answer on once the server is closed.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // The port has to be read before close, because a server that is not listening reports 0. From
  // here on calls go to this address and no longer to the fake service.
  Global::apiBase = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  const auto first = run(device_module::batchManger(batch({{"pod-1"}}), "设备大师(随机)"));
  ASSERT_EQ(first.status, Status::error);
  // The text form puts the code in brackets before the message.
  EXPECT_EQ(first.message->toString(), "(6)连接异常");
  EXPECT_FALSE(first.data);

  // Both failures are in the application log.
  BrixLogs::flush();
  // Opened after the flush, so that entries still waiting to be written are in the file when it is
  // read.
  QFile log(appDir.file(QStringLiteral("logs/rendering.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  // Exactly two entries: one for the 404 and one for the refused connection. The brand list that
  // succeeded in between must not add one.
  EXPECT_EQ(text.count(QStringLiteral("Api Exception")), 2) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("(6)连接异常")));
}

}  // namespace
