// The demo service against the client's own API modules: every call of the modules, in the
// order a user would make them, gets the success envelope (or the code the flow expects) with
// records that decode, and every answer keeps the service's contract (record keys, types, codes,
// enumerations and time forms, demo_contract); unknown routes answer 404 and are logged;
// sessions are checked.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commons/global.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/network/request/utils/purchase_module.h"
#include "commons/network/request/utils/user_module.h"
#include "demo_contract.h"
#include "demo_data.h"
#include "demo_service.h"
#include "run_task.h"
#include "session_fakes.h"
#include "settings_fixture.h"

namespace {

using demo_service::DemoService;
using test_support::runTask;

// The code overloads turn the different code types of the responses into one Json value, so that
// each case can be compared with a plain integer.
Json codeOf(const Json& code) { return code; }
// A JsonNumber becomes a real such as 200.0, which still equals the expected 200 because the JSON
// library compares integers and reals by value. A missing code becomes JSON null, which equals no
// expected number and so fails the case.
Json codeOf(const std::optional<JsonNumber>& code) {
  return code ? Json(code->toDouble()) : Json();
}
Json codeOf(const std::optional<std::int64_t>& code) { return code ? Json(*code) : Json(); }

// The envelope code of a call that reports in a result; a transport failure has none.
template <typename T>
Json resultCode(QCoro::Task<ApiResponse<T>> call) {
  // Runs the coroutine to its end before looking at the result, so the cases take effect strictly
  // one after another.
  ApiResponse<T> result = runTask(std::move(call));
  // The text takes the place of a code: it can never equal a number, and the failure message then
  // shows that no envelope came back.
  if (result.isError() || !result.data) return Json("transport failure");
  // An untyped answer has no code member to read, so the key is looked up. The object check comes
  // first because value() throws on any other JSON type; a missing key gives null.
  if constexpr (std::is_same_v<T, Json>) {
    return result.data->is_object() ? result.data->value("code", Json()) : Json();
  } else {
    return codeOf(result.data->code);
  }
}

// The envelope code of a call that returns its record itself.
template <typename T>
Json recordCode(QCoro::Task<T> call) {
  // There is no separate error state to test here: whatever code the returned record carries is
  // the verdict.
  return codeOf(runTask(std::move(call)).code);
}

// Builds the optional list that the request structs take for their id fields. The optional is set
// even for an empty list, which differs from leaving the field out.
std::optional<std::vector<QString>> ids(std::initializer_list<const char*> texts) {
  std::vector<QString> list;
  for (const char* t : texts) list.push_back(QString::fromUtf8(t));
  return list;
}

// Throws when the value is not a JSON string, so an id or token sent as a number or null fails the
// test instead of turning into empty text.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// A loopback port held bound without listening for the test's life: connections to it are
// refused, and nobody else can take it meanwhile.
class ClosedPort {
 public:
  // The port in the address stays 0, so bind lets the system choose a free one and getsockname
  // then tells which. As listen is never called, the system refuses each connection to it. The
  // port must stay bound: once released, another process could take it and answer.
  ClosedPort() : _socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the size of the buffer and writes back the size used, so it must
    // be set before the call.
    socklen_t length = sizeof address;
    ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
  }
  // Closing the socket gives the port back. Copying is forbidden because two owners would close
  // the same descriptor twice, the second time perhaps one that was reused.
  ~ClosedPort() { ::close(_socket); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return _port; }

 private:
  int _socket;
  int _port = 0;
};

// One answer of the service as it went out.
struct Answered {
  // Method and route are joined with a space, as in "GET /api/user/info", to match the form of the
  // contract's table.
  std::string method;
  std::string route;
  Json body;
};

// Runs each test against its own service with freshly seeded data, so changes made by one test
// don't reach the next. Requests go through the real client modules, which find the service by the
// global base address, while a watcher records each answer for the contract check.
class DemoServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});
    QDir(folder.app.path()).mkpath(QStringLiteral("logs"));
    // No pod simulator here: its port is one that refuses connections.
    service.setPodPort(podPort.port());
    // Set before the service starts, so that not even the first answer is missed. The callback
    // holds a pointer to the fixture and uses its mutex and list, which are destroyed before the
    // service member; that is why TearDown stops the service explicitly.
    service.watchAnswers(
        [this](const std::string& method, const std::string& route, const Json& body) {
          // Answers may be reported from a server thread while the test thread reads the list, so
          // both sides take the same lock.
          std::lock_guard lock(answeredMutex);
          answered.push_back({method, route, body});
        });
    service.start();
    // The base address is global to the process. It is read after start, and set before the
    // session is created, so that nothing in the session begins with an empty address.
    Global::apiBase = QString::fromStdString(service.baseUrl());
    session.emplace();
  }
  // Undoes SetUp in reverse: the session goes while its address and service still exist, then the
  // address is cleared so that a later test can't call a stopped service.
  void TearDown() override {
    session.reset();
    Global::apiBase.clear();
    service.stop();
  }

  // Logs the demo account in through the module and hands the token to the session.
  void logIn() {
    // The token reaches the session only after a code of 200, since the fatal assertion leaves
    // this helper first on a refused log-in. Tests call it before any module function that needs
    // an account.
    RequestLogin request;
    request.mobile = QString(demo_service::kDemoMobile);
    request.password = QString(demo_service::kDemoPassword);
    const BaseResponse answer = runTask(user_module::login(request));
    ASSERT_EQ(answer.code, 200);
    session->user().login({.token = text(answer.data["token"]),
                           .data = UserInfoData{.mobile = QString(demo_service::kDemoMobile)}});
  }

  // The data of a successful answer read through the modules.
  Json groups() {
    // Asks the service anew on each call, so the list shows changes made by earlier cases. A
    // missing list makes value() throw, which the case loop reports as a failure.
    auto answer = runTask(device_module::getGroups(Json::object()));
    Json list = Json::array();
    for (const GroupData& group : answer.data->data.value()) list.push_back(group.toJson());
    return list;
  }

  // Returns a copy taken under the lock. The caller can then walk it at leisure and send further
  // requests, such as the picture downloads, without holding the lock the watcher needs.
  std::vector<Answered> answers() {
    std::lock_guard lock(answeredMutex);
    return answered;
  }

  fixtures::SettingsFolder folder;
  ClosedPort podPort;
  DemoService service{demo_service::seedState()};
  std::optional<fakes::Session> session;
  std::mutex answeredMutex;
  std::vector<Answered> answered;
};

// One call of the table and the code its envelope must carry.
struct Case {
  // The name only labels failures. The expected code comes last with a default of 200, so just the
  // cases that should be refused or diverted spell it out.
  const char* name;
  std::function<Json()> call;
  int expected = 200;
};

// Plays one long user story on a single service. The cases share its state and build on each
// other, so their order matters: a group is created before it is renamed, an order is submitted
// before it is paid, and logging out comes last.
TEST_F(DemoServiceTest, EveryModuleFunctionGetsItsEnvelopeWithRecordsThatDecode) {
  logIn();
  const QString code = QString(demo_service::kFixedCode);
  const QString second = QString(demo_service::kSecondMobile);
  const QString fresh = QStringLiteral("13900000009");
  // These three carry ids from one case to later ones: newGroup fills the first for the rename and
  // the delete, orderNewSubmit the second for orderStr and orderState, and orderRenew the third
  // for orderCancel.
  QString newGroupId;
  QString orderNo;
  QString renewalId;

  // The whole table is built before the first call runs. Lambdas that use the shared ids must
  // therefore capture them by reference; a copy would keep the empty string from this moment.
  const std::vector<Case> cases{
      // Accounts.
      {"getPcUpgradeInfo", [] { return resultCode(user_module::getPcUpgradeInfo()); }},
      {"userInfo", [] { return recordCode(user_module::userInfo()); }},
      {"login needs second verification",
       [&] {
         // The password is right, yet the expected code is 110 and not 200: this account has to
         // pass a second verification, which the next cases request and carry out.
         RequestLogin request;
         request.mobile = second;
         request.password = QString(demo_service::kDemoPassword);
         return recordCode(user_module::login(request));
       },
       110},
      {"getVerificationCode sms",
       [&] { return resultCode(user_module::getVerificationCode(0, {}, second)); }},
      {"getVerificationCode email",
       [&] { return resultCode(user_module::getVerificationCode(1, "b@example.com", second)); }},
      {"verification sms", [&] { return resultCode(user_module::verification(0, second, code)); }},
      {"verification email",
       [&] { return resultCode(user_module::verification(1, second, code)); }},
      {"getRegisterCode", [&] { return resultCode(user_module::getRegisterCode(fresh)); }},
      {"registerUser",
       [&] {
         // The number registered here is the one that the log-in and password reset cases below
         // use, so this case has to stay ahead of them.
         RequestRegister request{.code = code, .mobile = fresh, .password = "pass1234"};
         return resultCode(user_module::registerUser(request));
       }},
      {"smsLoginCode", [&] { return resultCode(user_module::smsLoginCode(fresh)); }},
      {"smsLogin sms", [&] { return recordCode(user_module::smsLogin(fresh, code, 0)); }},
      {"smsLogin email", [&] { return recordCode(user_module::smsLogin(fresh, code, 1)); }},
      {"getResetCode", [&] { return recordCode(user_module::getResetCode(fresh)); }},
      {"resetPsw sms", [&] { return recordCode(user_module::resetPsw(code, fresh, "new1", 0)); }},
      {"resetPsw email", [&] { return recordCode(user_module::resetPsw(code, fresh, "new2", 1)); }},
      {"resetPsw wrong code",
       [&] { return recordCode(user_module::resetPsw("000000", fresh, "new3", 0)); }, 500},
      {"getEmailBindCode bind", [] { return resultCode(user_module::getEmailBindCode(0)); }},
      {"getEmailBindCode unbind",
       [] { return resultCode(user_module::getEmailBindCode(1, "x@example.com")); }},
      {"checkOldEmail", [&] { return resultCode(user_module::checkOldEmail(code)); }},
      {"bindNewEmail",
       [&] { return resultCode(user_module::bindNewEmail(code, "new@example.com", "u")); }},
      {"getForgetCode sms", [] { return recordCode(user_module::getForgetCode(0, "")); }},
      {"getForgetCode email", [] { return recordCode(user_module::getForgetCode(1, "")); }},
      {"resetPw sms",
       [&] {
         // Sets the same password that logIn uses, so the demo account can still be logged into
         // with the usual constants afterwards.
         return recordCode(user_module::resetPw(
             {.code = code, .password = QString(demo_service::kDemoPassword)}, 0));
       }},
      {"resetPw email",
       [&] {
         return recordCode(user_module::resetPw(
             {.code = code, .password = QString(demo_service::kDemoPassword)}, 1));
       }},
      {"getUserClientList", [] { return resultCode(user_module::getUserClientList()); }},
      {"getClientLoginHistory",
       [] { return resultCode(user_module::getClientLoginHistory("5001")); }},
      {"removeTrustDevice", [] { return resultCode(user_module::removeTrustDevice("5002")); }},
      {"getMobileSecurityCode sms",
       [] { return resultCode(user_module::getMobileSecurityCode(0)); }},
      {"getMobileSecurityCode email",
       [] { return resultCode(user_module::getMobileSecurityCode(1)); }},
      {"modifySecurityCode",
       [&] { return resultCode(user_module::modifySecurityCode(1, code, code)); }},
      {"getSetVerificationCode",
       [] {
         // Tries the four pairs of type and status in one case and stops at the first that fails,
         // returning its code, so the message shows the real answer. Only when the four succeed
         // does it return 200.
         for (int type : {0, 1}) {
           for (int status : {0, 1}) {
             const Json got = resultCode(user_module::getSetVerificationCode(type, status));
             if (got != 200) return got;
           }
         }
         return Json(200);
       }},
      {"setVerification", [&] { return resultCode(user_module::setVerification(1, code)); }},
      {"getLogEventsData",
       [] {
         return resultCode(user_module::getLogEventsData(1, 10, std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt, std::nullopt,
                                                         std::nullopt));
       }},
      {"getHelpContent", [] { return resultCode(user_module::getHelpContent()); }},

      // Lists, groups, connection data and model lists.
      {"getDevices", [] { return resultCode(device_module::getDevices(Json(0))); }},
      {"getDevices of a group",
       [] { return resultCode(device_module::getDevices(Json(0), QStringLiteral("2"))); }},
      {"getGroups", [] { return resultCode(device_module::getGroups(Json::object())); }},
      {"saveDevicesOrder",
       [] {
         // Each inner brace list becomes a JSON object because its elements are pairs that begin
         // with a string. The two phones are sent in swapped order: 100002 gets place 1 and 100001
         // place 2.
         return resultCode(device_module::saveDevicesOrder(Json::array(
             {Json{{"id", "100002"}, {"sort", 1}}, Json{{"id", "100001"}, {"sort", 2}}})));
       }},
      {"saveDeviceGroupsOrder",
       [] {
         return resultCode(device_module::saveDeviceGroupsOrder(
             Json::array({Json{{"id", "3"}, {"sort", 2}}, Json{{"id", "2"}, {"sort", 3}}})));
       }},
      {"batchToken",
       [] {
         return resultCode(device_module::batchToken({"100001", "100013"}));
       }},
      {"startSwipe",
       [] { return resultCode(device_module::startSwipe({"demo-pod-01"}, "dg config")); }},
      {"getActivityList", [] { return resultCode(device_module::getActivityList()); }},
      {"getActivityInfo", [] { return resultCode(device_module::getActivityInfo("a1")); }},
      {"deviceInfoList", [] { return resultCode(device_module::deviceInfoList()); }},
      {"deviceInfoListZijie", [] { return resultCode(device_module::deviceInfoListZijie()); }},
      {"deviceInfoListBaidu", [] { return resultCode(device_module::deviceInfoListBaidu()); }},

      // Operations on phones and groups.
      {"batchManger root",
       [] {
         // One module function covers several operations and its text argument picks which, so
         // these texts must match the ones the module knows. The root flag is set only for this
         // operation; the others below leave it empty.
         return resultCode(
             device_module::batchManger({.productIds = ids({"100001"}), .root = true}, "一键root"));
       }},
      {"batchManger reset",
       [] {
         return resultCode(device_module::batchManger(
             {.productIds = ids({"100002"}), .root = std::nullopt}, "恢复出厂"));
       }},
      {"batchManger restart",
       [] {
         return resultCode(device_module::batchManger(
             {.productIds = ids({"100002"}), .root = std::nullopt}, "重启"));
       }},
      {"batchManger random model",
       [] {
         // The field is still called productIds, but for the random model it carries a pod id
         // instead of a phone id.
         return resultCode(device_module::batchManger(
             {.productIds = ids({"demo-pod-01"}), .root = std::nullopt}, "设备大师(随机)"));
       }},
      {"batchManger random model baiduyun",
       [] {
         return resultCode(
             device_module::batchManger({.productIds = ids({"demo-pod-13"}), .root = std::nullopt},
                                        "设备大师(随机)", "baiduyun"));
       }},
      {"moveGroup",
       [] {
         return resultCode(device_module::moveGroup(
             {.userProductIds = ids({"100001", "100002"}), .userMobileGroupId = Json("3")}));
       }},
      {"updateDeviceName",
       [] {
         return resultCode(device_module::updateDeviceName({.id = "100001", .name = "改名后"}));
       }},
      {"replaceDevices", [] { return resultCode(device_module::replaceDevices("100016", 1)); }},
      {"batchApplication",
       [] {
         return resultCode(device_module::batchApplication(
             {.upIds = ids({"100001"}), .commandType = "start", .pkg = "com.example.app"}));
       }},
      {"changeDeviceBrand",
       [] {
         return resultCode(device_module::changeDeviceBrand(
             Json{{"podIds", "demo-pod-01,demo-pod-02"}, {"brandId", "pb-203"}}));
       }},
      {"changeDeviceBrandBaidu",
       [] {
         return resultCode(device_module::changeDeviceBrandBaidu(2, {"100013"}, 0,
                                                                 QStringLiteral("Nova S9"), 0, 8));
       }},
      {"batchRename",
       [] {
         return resultCode(device_module::batchRename({.upIds = ids({"100019", "100020"}),
                                                       .name = "直播",
                                                       .initialSize = 7,
                                                       .serialNumberDigit = 3}));
       }},
      {"newGroup",
       [&] {
         // The case takes the new id from a fresh group list, looking the group up by its name. If
         // it isn't listed, the case returns a text, which can't equal 200, so the failure appears
         // here and not first in the rename and delete cases that need the id.
         const Json got = resultCode(device_module::newGroup("新建分组"));
         for (const Json& group : groups()) {
           if (group["name"] == "新建分组") newGroupId = text(group["id"]);
         }
         return newGroupId.isEmpty() ? Json("no new group listed") : got;
       }},
      {"updateGroupName",
       [&] {
         return resultCode(device_module::updateGroupName(
             {.id = Json(newGroupId.toStdString()), .name = "改名分组"}));
       }},
      {"deleteGroup",
       [&] { return resultCode(device_module::deleteGroup(Json(newGroupId.toStdString()))); }},
      {"deviceRestartConfig",
       [] {
         return resultCode(
             device_module::deviceRestartConfig({.userProductIds = ids({"100017", "100018"}),
                                                 .hour = 1,
                                                 .minute = 30,
                                                 .second = 0,
                                                 .circulateNum = 5}));
       }},
      {"deviceUpdateConfig",
       [] {
         // Schedule 6001 is changed here, read by getDeviceRestartDetail and removed by
         // deviceRestartDelete. The removal has to stay last of the three.
         return resultCode(device_module::deviceUpdateConfig(
             {.id = "6001", .hour = 2, .minute = 0, .second = 0, .circulateNum = 3}));
       }},
      {"getClipboardContent",
       [] {
         return resultCode(device_module::getClipboardContent({"100001", "100003"}));
       }},

      // Authorisation, transfer and scheduled restarts.
      {"deviceAuthOther",
       [&] {
         DeviceAuthOther request{.productIds = ids({"100018"}),
                                 .mobile = second,
                                 .code = code,
                                 .hour = 48,
                                 .isAuthorizedOperate = 1,
                                 .isResidue = 0};
         return resultCode(device_module::deviceAuthOther(request));
       }},
      {"deviceAuthAddTimes",
       [] {
         // Authorisation 7001 is extended here and cancelled by deviceAuthCancelBatch further
         // down, so this case must run before that one.
         return resultCode(
             device_module::deviceAuthAddTimes({AuthAddTimesData{.authId = "7001", .time = 24}}));
       }},
      {"deviceAuthRecord given",
       [] { return resultCode(device_module::deviceAuthRecord(1, "", 1, 10, 1)); }},
      {"deviceAuthRecord received ended",
       [] { return resultCode(device_module::deviceAuthRecord(2, "", 1, 10, -1)); }},
      {"deviceAuthCancelBatch",
       [] { return resultCode(device_module::deviceAuthCancelBatch({.authIds = ids({"7001"})})); }},
      {"deviceAuthCancelAll", [] { return resultCode(device_module::deviceAuthCancelAll(2)); }},
      {"deviceTransfer",
       [&] {
         // Gives away a phone that no other case names, so the cases that follow don't depend on
         // whether it is still listed.
         DeviceTransferOther request{
             .upIds = ids({"100024"}), .mobile = second, .reset = 0, .code = code, .ipTransfer = 0};
         return resultCode(device_module::deviceTransfer(request));
       }},
      {"deviceTransferRecord",
       [] { return resultCode(device_module::deviceTransferRecord(1, 10)); }},
      {"getDeviceTransferDetail",
       [] { return resultCode(device_module::getDeviceTransferDetail("8001", 1, 10)); }},
      {"deviceRestartRecordV2", [] { return resultCode(device_module::deviceRestartRecordV2()); }},
      {"getDeviceRestartDetail",
       [] { return resultCode(device_module::getDeviceRestartDetail("6001", 1, 10)); }},
      {"deviceRestartDelete",
       [] { return resultCode(device_module::deviceRestartDelete({.ids = ids({"6001"})})); }},

      // Goods, orders and exchange codes.
      {"getGoodsInfo", [] { return resultCode(purchase_module::getGoodsInfo()); }},
      {"orderRenew",
       [&] {
         // Runs the task directly because the order id is needed as well as the code. When the
         // answer has no data the id stays empty and the case returns null, which fails it.
         auto answer = runTask(
             payment_module::orderRenew({.skuId = "2107", .userProductIds = ids({"100010"})}));
         if (answer.data && answer.data->data) renewalId = answer.data->data->orderId.value_or("");
         return answer.data ? codeOf(answer.data->code) : Json();
       }},
      {"orderCancel", [&] { return resultCode(payment_module::orderCancel(renewalId)); }},
      {"orderNewSubmit",
       [&] {
         RequestNewOrderCommit request{
             .skuId = "2130", .cloudDeviceCategoryId = "11", .amount = 1, .isApp = 2};
         // Keeps the order number for the two payment cases that follow; orderStr must come before
         // orderState, since asking for the payment address is what sets the payment going.
         auto answer = runTask(payment_module::orderNewSubmit(request));
         if (answer.data && answer.data->data) orderNo = answer.data->data->orderNo.value_or("");
         return answer.data ? codeOf(answer.data->code) : Json();
       }},
      {"orderStr",
       [&] {
         return resultCode(
             payment_module::orderStr({.orderNo = orderNo, .payType = 1, .source = "pc"}));
       }},
      {"orderState turns paid",
       [&] {
         // Paid a few seconds after the cashier asked for the payment address.
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         // Holds the latest code, so if the payment never comes the failure shows what the service
         // last said.
         Json got;
         while (std::chrono::steady_clock::now() < deadline) {
           // This request takes the order number as an integer, while orderStr takes it as text.
           // toLongLong gives 0 for text that isn't a number, so the service must hand out purely
           // numeric order numbers.
           got = resultCode(payment_module::orderState({.orderNo = orderNo.toLongLong()}));
           if (got == 200) break;
           // With 200 ms between tries, the 30 seconds allow at most about 150 requests.
           runTask(QCoro::sleepFor(std::chrono::milliseconds(200)));
         }
         return got;
       }},
      {"orderList", [] { return resultCode(payment_module::orderList()); }},
      {"exchange",
       [] { return resultCode(payment_module::exchange({QString(demo_service::kExchangeCode)})); }},
      {"exchange with a wrong code",
       [] { return resultCode(payment_module::exchange({"NOT-A-CODE"})); }, 500},
      {"exchangeOne",
       [] {
         // The exchange case has already redeemed this same code, so the service is expected to
         // accept it more than once, here for one named phone.
         return resultCode(payment_module::exchangeOne(
             {.exchangeCode = QString(demo_service::kExchangeCode), .userProductId = "100011"}));
       }},
      {"getExchangedRecord", [] { return resultCode(payment_module::getExchangedRecord(1, 10)); }},

      // Cloud disk.
      {"cloudFileIsExists before saving",
       [] {
         // Asked once before and once after the save, with the same checksum and file name. Both
         // cases expect 200, so whether the file exists is told by the data and not by the code.
         return resultCode(
             cloud_module::cloudFileIsExists({.fileMd5 = "d41d8cd9", .fileName = "d41d8cd9.apk"}));
       }},
      {"cloudFileSave",
       [] {
         RequestSaveCloudFile request{.fileMd5 = "d41d8cd9",
                                      .appName = "demo.apk",
                                      .fileName = "d41d8cd9.apk",
                                      .appStore = "com.example.demo",
                                      .fileUrl = "http://127.0.0.1:1/veyra-demo/files/d41d8cd9.apk",
                                      .storage = 12,
                                      .fileType = 1};
         return resultCode(cloud_module::cloudFileSave(request));
       }},
      {"cloudFileIsExists after saving",
       [] {
         return resultCode(
             cloud_module::cloudFileIsExists({.fileMd5 = "d41d8cd9", .fileName = "d41d8cd9.apk"}));
       }},
      {"cloudUserFile", [] { return resultCode(cloud_module::cloudUserFile({})); }},
      {"cloudDisk", [] { return resultCode(cloud_module::cloudDisk()); }},
      {"filePush",
       [] {
         // Reads the list again to learn the id of a stored file. The list must not be empty,
         // because front() on an empty vector is undefined; cloudFileSave runs earlier for that
         // reason too.
         auto files = runTask(cloud_module::cloudUserFile({}));
         const QString id = files.data->data->front().id.value_or("");
         return resultCode(
             cloud_module::filePush({.bdyCodeList = {QStringLiteral("demo-pod-01")}, .id = id}));
       }},
      {"fileUnloadSomeApk",
       [] {
         return resultCode(cloud_module::fileUnloadSomeApk(
             {.ids = {QStringLiteral("x")}, .bdyCodeList = {QStringLiteral("demo-pod-01")}}));
       }},
      {"fileRemove",
       [] {
         // Removes the first listed file, so it has to follow the push, which needs one to be
         // there.
         auto files = runTask(cloud_module::cloudUserFile({}));
         return resultCode(cloud_module::fileRemove({files.data->data->front().id.value_or("")}));
       }},

      {"logout", [] { return resultCode(user_module::logout()); }},
  };
  // The checks in this loop don't end the test, so one failing case leaves the rest running and
  // the route check below still sees their answers.
  for (const Case& c : cases) {
    // Declared inside the loop so that it starts as null: a call that throws is then reported with
    // null and not with the code of the case before.
    Json got;
    EXPECT_NO_THROW(got = c.call()) << c.name;
    EXPECT_EQ(got, c.expected) << c.name << ": " << got.dump();
  }

  // Every answer of the road kept the contract, every route answered at least once, and every
  // picture the records name is served.
  std::set<std::string> routes;
  // A set, because many records name the same picture and one download of each is enough.
  std::set<std::string> pictures;
  for (const Answered& a : answers()) {
    routes.insert(a.method + " " + a.route);
    for (const std::string& breach : demo_contract::check(a.method, a.route, a.body)) {
      ADD_FAILURE() << breach;
    }
    for (const std::string& url : demo_contract::pictures(a.method, a.route, a.body)) {
      pictures.insert(url);
    }
  }
  // The cancel route is entered by hand with its path ending in a slash, and the watcher must
  // report it in just that form, without the order id, for the comparison to match.
  std::vector<std::string> served{"GET /api/order/cancel/"};
  for (const auto& [method, path] : service.routes()) served.push_back(method + " " + path);
  // A route added to the service without a case in the table above fails here.
  for (const std::string& route : served) {
    EXPECT_TRUE(routes.contains(route)) << route << " was never answered";
  }
  // The check in the other direction: a route described in the contract must exist in the service,
  // which catches a renamed or removed route.
  for (const std::string& route : demo_contract::routesWithRecords()) {
    EXPECT_NE(std::find(served.begin(), served.end(), route), served.end())
        << route << " has records in the contract but is not served";
  }
  // Without this, a service that named no pictures would pass, as the loop below would have
  // nothing to do.
  EXPECT_FALSE(pictures.empty());
  for (const std::string& url : pictures) {
    const std::size_t path = url.find('/', std::string("http://").size());
    httplib::Client client(url.substr(0, path));
    const auto got = client.Get(url.substr(path));
    ASSERT_TRUE(got) << url;
    EXPECT_EQ(got->status, 200) << url;
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/png") << url;
    // A picture starts with the eight-byte PNG signature, whatever its declared type says. A
    // shorter body gives a shorter string, which simply compares unequal.
    EXPECT_EQ(got->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << url;
  }
}

// The client lists only the service's own supplier code; the alias picks the stack, and both
// stacks have phones.
TEST_F(DemoServiceTest, EveryPhoneIsListableAndBothClientStacksHavePhones) {
  logIn();
  auto answer = runTask(device_module::getDevices(Json(0)));
  ASSERT_TRUE(answer.data && answer.data->data);
  std::set<std::string> aliases;
  for (const DeviceData& device : *answer.data->data) {
    const Json phone = device.toJson();
    EXPECT_EQ(phone["supplierCode"], "lumoyun") << phone["name"];
    aliases.insert(phone["aliasSupplierCode"].get<std::string>());
  }
  // The count is that of the seeded phones, so it has to change along with the seed data.
  EXPECT_EQ(answer.data->data->size(), 24u);
  EXPECT_TRUE(aliases.contains("lumoyun") && aliases.contains("baiduyun"));
}

// Makes three changes to one phone and reads them back together. Asking only for group 4 means
// that finding the phone there proves the move; its name and root mark prove the other two.
TEST_F(DemoServiceTest, OperationsChangeWhatTheNextListReturns) {
  logIn();
  runTask(device_module::updateDeviceName({.id = "100001", .name = "新名字"}));
  runTask(device_module::moveGroup(
      {.userProductIds = ids({"100001"}), .userMobileGroupId = Json("4")}));
  runTask(device_module::batchManger({.productIds = ids({"100001"}), .root = true}, "一键root"));
  auto answer = runTask(device_module::getDevices(Json(0), QStringLiteral("4")));
  ASSERT_TRUE(answer.data && answer.data->data);
  const auto& phones = *answer.data->data;
  // The phone is looked up by id because its place in the list isn't promised. The assertion after
  // it must be fatal, since the iterator is dereferenced next.
  const auto found = std::find_if(phones.begin(), phones.end(),
                                  [](const DeviceData& d) { return d.toJson()["id"] == "100001"; });
  ASSERT_NE(found, phones.end());
  const Json phone = found->toJson();
  EXPECT_EQ(phone["name"], "新名字");
  EXPECT_EQ(phone["hasRoot"], 1);
}

TEST_F(DemoServiceTest, APaidPurchaseDeliversItsPhoneWithoutTheClientAskingForTheState) {
  logIn();
  const auto listed = [] {
    auto answer = runTask(device_module::getDevices(Json(0)));
    // A failed list counts as 0 phones. The final check then fails, as it needs at least one.
    return answer.data && answer.data->data ? answer.data->data->size() : 0u;
  };
  const std::size_t before = listed();
  RequestNewOrderCommit request{
      .skuId = "2130", .cloudDeviceCategoryId = "11", .amount = 1, .isApp = 2};
  auto order = runTask(payment_module::orderNewSubmit(request));
  ASSERT_TRUE(order.data && order.data->data);
  const QString orderNo = order.data->data->orderNo.value_or("");
  // Only the payment address is requested and orderState is never called, so the delivery can't
  // depend on a client that polls for the state.
  runTask(payment_module::orderStr({.orderNo = orderNo, .payType = 1, .source = "pc"}));
  // The payment comes in a few seconds after the cashier's address was asked for; the phone
  // list is all the client reads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Ends as soon as the number of phones changes, and after 30 seconds at the latest. The check
  // that follows then asks for exactly one more, so a double delivery fails too.
  while (listed() == before && std::chrono::steady_clock::now() < deadline) {
    runTask(QCoro::sleepFor(std::chrono::milliseconds(200)));
  }
  EXPECT_EQ(listed(), before + 1);
}

// Uses a bare HTTP client instead of the modules and their session, so that each request can carry
// a token of its own choosing or none.
TEST(DemoServiceRoutes, UnknownRoutesAnswer404AndAreLoggedAndSessionsAreChecked) {
  DemoService service{demo_service::seedState()};
  service.start();
  httplib::Client client(service.baseUrl());

  // The capture covers this one request, so the text found must come from it. The service has to
  // write its log line before the answer arrives, or the line would miss the capture.
  testing::internal::CaptureStderr();
  const auto missing = client.Get("/api/not/a/route");
  const std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_NE(logged.find("GET /api/not/a/route"), std::string::npos) << logged;

  // No token and a token never given out: code 401 with data null, which logs nobody out;
  // then a token that a later log-in of the same account replaced: the offline notice's data.
  const auto anonymous = client.Get("/api/userProduct/rewShiftList");
  const auto unknown = client.Get("/api/user/info", {{"Authorization", "demo-from-another-run"}});
  ASSERT_TRUE(anonymous && unknown);
  // Goes over pointers because an httplib result can be moved but not copied into a list.
  for (const auto* answer : {&anonymous, &unknown}) {
    const Json body = Json::parse((*answer)->body);
    EXPECT_EQ(body["code"], 401);
    EXPECT_TRUE(body["data"].is_null()) << body.dump();
  }
  const std::string login = "/api/login/v2?mobile=13800000001&password=demo1234";
  const auto first = client.Post(login, "", "application/json");
  // The wrong password is tried between the two good log-ins: it must be refused with 500 in the
  // envelope and must not keep the second log-in from succeeding.
  const auto wrong =
      client.Post("/api/login/v2?mobile=13800000001&password=x", "", "application/json");
  const auto second = client.Post(login, "", "application/json");
  ASSERT_TRUE(first && wrong && second);
  EXPECT_EQ(Json::parse(wrong->body)["code"], 500);
  // The second log-in replaces the first one's token. The old token must now get 401 with a data
  // object, unlike the null for a token that was never issued, while the new one still gets 200.
  const std::string stale = Json::parse(first->body)["data"]["token"];
  const std::string fresh = Json::parse(second->body)["data"]["token"];
  const auto offline = client.Get("/api/user/info", {{"Authorization", stale}});
  const auto online = client.Get("/api/user/info", {{"Authorization", fresh}});
  ASSERT_TRUE(offline && online);
  const Json ended = Json::parse(offline->body);
  EXPECT_EQ(ended["code"], 401);
  EXPECT_EQ(ended["data"]["outType"], 1);
  EXPECT_EQ(Json::parse(online->body)["code"], 200);
  service.stop();
}

}  // namespace
