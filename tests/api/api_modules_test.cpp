// Every call of the user, payment and purchase modules against the loopback fake service: the
// method, raw target and raw body each sends, and the records its answer decodes into.
#include <gtest/gtest.h>

#include <functional>

#include "commons/global.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/network/request/utils/purchase_module.h"
#include "commons/network/request/utils/user_module.h"
#include "fake_service.h"
#include "offscreen_app.h"
#include "run_task.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;
using test_support::runTask;

// Whether a call completed with the envelope's code 200, in each result form.
template <typename T>
bool done(QCoro::Task<ApiResponse<T>> task) {
  // A QCoro task can only be moved, so it is handed on to runTask, which gives back the finished
  // answer.
  return !runTask(std::move(task)).isError();
}
// The two record forms have result types of their own, so they get plain overloads beside the
// template; a row can then write done(...) around a call of any of the three forms.
bool done(QCoro::Task<BaseResponse> task) { return runTask(std::move(task)).isSuccess(); }
bool done(QCoro::Task<UserInfoResponse> task) { return runTask(std::move(task)).code == 200; }

// GoogleTest builds a new fixture for each test, so replies set and requests recorded in one test
// are not seen by the next.
class ApiModules : public testing::Test {
 protected:
  void SetUp() override {
    // Qt expects the application object before an event loop runs, so it comes ahead of the
    // service and the calls.
    test_support::offscreenApplication();
    service.start();
    // The address is asked for after start(), once the service is running, and from here on the
    // modules' calls go to it.
    Global::apiBase = QString::fromStdString(service.baseUrl());
  }
  // The base address is process-wide: left set, it would point later tests at a service that went
  // with this fixture.
  void TearDown() override { Global::apiBase.clear(); }

  FakeService service;
};

// One row of a table: a call and exactly what it must put on the wire. expectRequests uses the
// method and the path part of the target twice, first to set the service's reply and then to check
// the request.
struct CallCase {
  const char* name;
  // Runs only when its row is reached, not when the table is built, so it sees the base address
  // set in SetUp.
  std::function<bool()> call;
  const char* method;
  // Raw path and query as sent, still encoded, so the order of the keys counts too.
  const char* target;
  const char* body;
};

// Sample values with characters that must be encoded in a query.
const QString kMobile = QStringLiteral("13800000000");
// In a query this becomes p%40ss+w%26rd: @ turns into %40, the space into + and & into %26. A bare
// & would end the value at "w" and start a new key "rd". In a JSON body the same password stands
// unchanged.
const QString kPassword = QStringLiteral("p@ss w&rd");
const QString kCode = QStringLiteral("123456");
const QString kEmail = QStringLiteral("a@b.cn");

// Where a call has an e-mail and an SMS form, 1 selects e-mail and the other values tried here (0,
// 2 or 3) select SMS. The forms may also differ in where the arguments go: smsLogin sends JSON for
// e-mail but a query for SMS. The first row expects code=pc, so Global::channel must hold "pc"
// when this table runs.
const CallCase kUserCalls[] = {
    {"getPcUpgradeInfo", [] { return done(user_module::getPcUpgradeInfo()); }, "GET",
     "/api/getVersion?packageType=3&code=pc", ""},
    {"userInfo", [] { return done(user_module::userInfo()); }, "GET", "/api/user/info", ""},
    {"logout", [] { return done(user_module::logout()); }, "GET", "/api/logout", ""},
    {"smsLogin by e-mail", [] { return done(user_module::smsLogin(kMobile, kCode, 1)); }, "POST",
     "/api/emailLogin", R"({"mobile":"13800000000","code":"123456"})"},
    {"smsLogin by SMS", [] { return done(user_module::smsLogin(kMobile, kCode, 0)); }, "POST",
     "/api/smsLogin/v2?mobile=13800000000&code=123456", ""},
    {"login with device token",
     [] {
       // A device token goes first in the query. The next row gives none, and there the key
       // disappears altogether instead of being sent without a value.
       return done(user_module::login(
           {.deviceToken = QStringLiteral("dev-1"), .mobile = kMobile, .password = kPassword}));
     },
     "POST", "/api/login/v2?deviceToken=dev-1&mobile=13800000000&password=p%40ss+w%26rd", ""},
    {"login without device token",
     [] { return done(user_module::login({.mobile = kMobile, .password = kPassword})); }, "POST",
     "/api/login/v2?mobile=13800000000&password=p%40ss+w%26rd", ""},
    {"registerUser",
     [] {
       return done(
           user_module::registerUser({.code = kCode, .mobile = kMobile, .password = kPassword}));
     },
     "POST", "/api/register/v2?code=123456&mobile=13800000000&password=p%40ss+w%26rd", ""},
    {"smsLoginCode", [] { return done(user_module::smsLoginCode(kMobile)); }, "GET",
     "/api/public/sms/send/login/v3?mobile=13800000000", ""},
    {"getRegisterCode", [] { return done(user_module::getRegisterCode(kMobile)); }, "POST",
     "/api/public/sms/send/register?mobile=13800000000", ""},
    {"verification by e-mail", [] { return done(user_module::verification(1, kMobile, kCode)); },
     "POST", "/api/loginEmailCheck?mobile=13800000000&code=123456", ""},
    {"verification by SMS", [] { return done(user_module::verification(2, kMobile, kCode)); },
     "POST", "/api/newDevice/smsLogin?mobile=13800000000&code=123456", ""},
    {"getVerificationCode by e-mail",
     [] { return done(user_module::getVerificationCode(1, kEmail, kMobile)); }, "GET",
     "/api/public/email/send/thirdLogin?mobile=13800000000&email=a%40b.cn", ""},
    {"getVerificationCode by SMS",
     [] { return done(user_module::getVerificationCode(0, kEmail, kMobile)); }, "GET",
     "/api/public/mobile/newDevice?mobile=13800000000", ""},
    {"resetPsw by e-mail", [] { return done(user_module::resetPsw(kCode, kMobile, kPassword, 1)); },
     "POST", "/api/user/email/reset/pwd",
     R"({"mobile":"13800000000","code":"123456","password":"p@ss w&rd"})"},
    {"resetPsw by SMS", [] { return done(user_module::resetPsw(kCode, kMobile, kPassword, 3)); },
     "POST", "/api/user/recoverPwd",
     R"({"mobile":"13800000000","code":"123456","password":"p@ss w&rd"})"},
    {"getResetCode", [] { return done(user_module::getResetCode(kMobile)); }, "GET",
     "/api/public/reset/pwd/code?mobile=13800000000", ""},
    {"bindNewEmail",
     [] { return done(user_module::bindNewEmail(kCode, kEmail, QStringLiteral("u-9"))); }, "POST",
     "/api/user/email/binding", R"({"code":"123456","email":"a@b.cn","unbindCode":"u-9"})"},
    {"getEmailBindCode by e-mail without an address",
     [] { return done(user_module::getEmailBindCode(1)); }, "GET", "/api/email/unbind/code?email",
     ""},
    {"getEmailBindCode by SMS", [] { return done(user_module::getEmailBindCode(0, kEmail)); },
     "GET", "/api/email/binding/code?email=a%40b.cn", ""},
    {"checkOldEmail", [] { return done(user_module::checkOldEmail(kCode)); }, "POST",
     "/api/user/email/unbind/check", R"({"code":"123456"})"},
    {"resetPw by e-mail",
     [] { return done(user_module::resetPw({.code = kCode, .password = kPassword}, 1)); }, "POST",
     "/api/user/email/update/pwd", R"({"code":"123456","password":"p@ss w&rd"})"},
    {"resetPw by SMS",
     [] { return done(user_module::resetPw({.code = kCode, .password = kPassword}, 2)); }, "POST",
     "/api/user/resetPwd?code=123456&password=p%40ss+w%26rd", ""},
    {"getForgetCode by e-mail", [] { return done(user_module::getForgetCode(1, kMobile)); }, "GET",
     "/api/update/pwd/email/code", ""},
    {"getForgetCode by SMS", [] { return done(user_module::getForgetCode(0, kMobile)); }, "POST",
     "/api/user/sms/send/reset?mobile=13800000000", ""},
    {"getClientLoginHistory",
     [] { return done(user_module::getClientLoginHistory(QStringLiteral("77"))); }, "GET",
     "/api/user/login/device/detail/page?uldId=77&pageNum=1&pageSize=10", ""},
    {"getUserClientList", [] { return done(user_module::getUserClientList()); }, "GET",
     "/api/user/login/device/page?pageNum=1&pageSize=10", ""},
    {"removeTrustDevice keeps its double slash",
     [] { return done(user_module::removeTrustDevice(QStringLiteral("77"))); }, "POST",
     "/api//user/login/device/remove", R"({"id":"77"})"},
    {"modifySecurityCode",
     [] { return done(user_module::modifySecurityCode(2, kCode, QStringLiteral("8888"))); }, "POST",
     "/api/user/securityCode", R"({"codeType":2,"securityCode":"8888","code":"123456"})"},
    {"getMobileSecurityCode by e-mail", [] { return done(user_module::getMobileSecurityCode(1)); },
     "GET", "/api/email/securityCode", ""},
    {"getMobileSecurityCode by SMS", [] { return done(user_module::getMobileSecurityCode(0)); },
     "GET", "/api/mobile/securityCode", ""},
    {"setVerification on", [] { return done(user_module::setVerification(0, kCode)); }, "POST",
     "/api/user/second/verify/status", R"({"secondVerifyStatus":0,"code":"123456"})"},
    {"setVerification off", [] { return done(user_module::setVerification(1, kCode)); }, "POST",
     "/api/user/second/verify/status", R"({"secondVerifyStatus":1,"code":"123456"})"},
    {"setVerification off by any non-zero status",
     [] { return done(user_module::setVerification(-5, kCode)); }, "POST",
     "/api/user/second/verify/status", R"({"secondVerifyStatus":1,"code":"123456"})"},
    {"getSetVerificationCode e-mail close",
     [] { return done(user_module::getSetVerificationCode(1, 1)); }, "GET",
     "/api/email/second/verify/close/code", ""},
    {"getSetVerificationCode e-mail open",
     [] { return done(user_module::getSetVerificationCode(1, 0)); }, "GET",
     "/api/email/second/verify/open/code", ""},
    {"getSetVerificationCode SMS close",
     [] { return done(user_module::getSetVerificationCode(2, 3)); }, "GET",
     "/api/sms/second/verify/close/code", ""},
    {"getSetVerificationCode SMS open",
     [] { return done(user_module::getSetVerificationCode(2, 0)); }, "GET",
     "/api/sms/second/verify/open/code", ""},
    {"getLogEventsData sends its keys in the service's order",
     [] {
       // The parameters are not in the order of the query: the end time comes third here but last
       // in the target, and the start time comes last here. Six of them are optional texts, so
       // swapped arguments would still compile; the distinct values make a swap show up in the
       // target.
       return done(user_module::getLogEventsData(2, 20, QStringLiteral("2024-01-31 23:59:59"),
                                                 QStringLiteral("10.0.0.1"), QStringLiteral("1"),
                                                 QStringLiteral("aa:bb"), QStringLiteral("Linux"),
                                                 QStringLiteral("2024-01-01 00:00:00")));
     },
     "GET",
     "/api/user/login/info/page?pageNum=2&pageSize=20&loginType=1&ipAddr=10.0.0.1&os=Linux"
     "&mac=aa%3Abb&startTime=2024-01-01+00%3A00%3A00&endTime=2024-01-31+23%3A59%3A59",
     ""},
    {"getLogEventsData without filters",
     [] {
       // A missing filter keeps its key in the query, bare and without "=", unlike the device
       // token of login, which is dropped with its key.
       return done(user_module::getLogEventsData(1, 10, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt));
     },
     "GET",
     "/api/user/login/info/page?pageNum=1&pageSize=10&loginType&ipAddr&os&mac&startTime&endTime",
     ""},
    {"getHelpContent", [] { return done(user_module::getHelpContent()); }, "GET",
     "/api/help/get/helpContent?type=1", ""},
};

// The order number is text for orderStr but a number for orderState, where 2024010100001 is beyond
// 32 bits and must arrive with all its digits. orderCancel puts its id into the path, so "/", "?"
// and "=" in it are escaped as %2F, %3F and %3D.
const CallCase kPaymentAndPurchaseCalls[] = {
    {"orderStr",
     [] {
       return done(payment_module::orderStr(
           {.orderNo = QStringLiteral("2024010100001"), .payType = 2, .source = "pc"}));
     },
     "POST", "/api/order/getOrderStr?orderNo=2024010100001&payType=2&source=pc", ""},
    {"orderRenew",
     [] {
       // renewalSeconds is not set here and is still sent, as null.
       return done(payment_module::orderRenew(
           {.skuId = QStringLiteral("9"),
            .userProductIds = std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}}));
     },
     "POST", "/api/v2/order/submitRenewal",
     R"({"skuId":"9","userProductIds":["a","b"],"renewalSeconds":null})"},
    {"exchange sends a JSON array",
     [] {
       // The codes are given out of alphabetical order, so the expected body also shows that the
       // caller's order is kept. The array is the whole body, with no object around it.
       return done(payment_module::exchange({QStringLiteral("C-2"), QStringLiteral("C-1")}));
     },
     "POST", "/api/productCode/exchangeBuy", R"(["C-2","C-1"])"},
    {"exchangeOne",
     [] {
       // Without an exchange code, as in the next row, the key is left out of the body; orderRenew
       // and orderNewSubmit send null for what is not set.
       return done(payment_module::exchangeOne(
           {.exchangeCode = QStringLiteral("X-1"), .userProductId = QStringLiteral("5")}));
     },
     "POST", "/api/productCode/exchangeRenewal", R"({"exchangeCode":"X-1","userProductId":"5"})"},
    {"exchangeOne without a code",
     [] { return done(payment_module::exchangeOne({.userProductId = QStringLiteral("5")})); },
     "POST", "/api/productCode/exchangeRenewal", R"({"userProductId":"5"})"},
    {"orderNewSubmit",
     [] {
       // The coupon, buyMachineOrSeconds and activityAmount are not set and go out as null. The
       // ids are JSON strings, while amount and isApp are numbers. The expected body is two
       // adjacent literals that the compiler joins into one.
       return done(payment_module::orderNewSubmit({.skuId = QStringLiteral("9"),
                                                   .cloudDeviceCategoryId = QStringLiteral("3"),
                                                   .amount = 2,
                                                   .isApp = 2}));
     },
     "POST", "/api/v2/order/submitBuy",
     R"({"skuId":"9","couponId":null,"cloudDeviceCategoryId":"3","amount":2,"isApp":2,)"
     R"("buyMachineOrSeconds":null,"activityAmount":null})"},
    {"orderList", [] { return done(payment_module::orderList()); }, "GET", "/api/order/list", ""},
    {"orderCancel", [] { return done(payment_module::orderCancel(QStringLiteral("42"))); }, "GET",
     "/api/order/cancel/42", ""},
    {"orderCancel keeps an odd id inside its path segment",
     [] { return done(payment_module::orderCancel(QStringLiteral("../x?y=1"))); }, "GET",
     "/api/order/cancel/..%2Fx%3Fy%3D1", ""},
    {"orderState sends the number in the query",
     [] { return done(payment_module::orderState({.orderNo = 2024010100001})); }, "POST",
     "/api/order/getOrderState?orderNo=2024010100001", ""},
    {"getExchangedRecord", [] { return done(payment_module::getExchangedRecord(3, 15)); }, "GET",
     "/api/productCode/list?pageNum=3&pageSize=15", ""},
    {"getGoodsInfo", [] { return done(purchase_module::getGoodsInfo()); }, "GET",
     "/api/goods/v3/goods/allInfoCategoryPC", ""},
};

// Runs the rows from `begin` up to but not including `end`, one after the other against the same
// service. Pointers let tables of different lengths share this function. It has to return void,
// because a failing ASSERT_EQ leaves it with a plain return; the rows after that one are then not
// run.
void expectRequests(FakeService& service, const CallCase* begin, const CallCase* end) {
  for (const CallCase* c = begin; c != end; ++c) {
    // Adds the row's name to each failure reported in this pass of the loop; the line number alone
    // would be the same for all rows.
    SCOPED_TRACE(c->name);
    const std::string target = c->target;
    // The reply is set for the path alone: "/api/order/list" has no "?", so find gives npos and
    // substr keeps it whole, while "/api/help/get/helpContent?type=1" loses its query. Null data
    // is enough, since done looks only at the outcome.
    service.reply(c->method, target.substr(0, target.find('?')),
                  Reply::envelope(200, nullptr, "ok"));
    // Forgets the requests of earlier rows, so that the count below and requests[0] belong to this
    // call.
    service.clearRequests();
    EXPECT_TRUE(c->call());
    const auto requests = service.requests();
    // Stops here unless exactly one request came: with none, requests[0] would not exist, and a
    // second one would mean that the call was sent twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c->method);
    EXPECT_EQ(requests[0].target, c->target);
    EXPECT_EQ(requests[0].body, c->body);
    // A POST without a body says so, or the service cannot tell where the request ends.
    if (std::string(c->body).empty() && std::string(c->method) == "POST") {
      // The header is compared as text, so a missing one fails as well.
      EXPECT_EQ(requests[0].header("Content-Length"), "0");
    }
  }
}

TEST_F(ApiModules, UserCallsSendTheirMethodTargetAndBody) {
  expectRequests(service, std::begin(kUserCalls), std::end(kUserCalls));
}

TEST_F(ApiModules, PaymentAndPurchaseCallsSendTheirMethodTargetAndBody) {
  expectRequests(service, std::begin(kPaymentAndPurchaseCalls), std::end(kPaymentAndPurchaseCalls));
}

TEST_F(ApiModules, VersionCheckReadsTheChannelAtTheMomentOfTheCall) {
  // The channel is process-wide and the user table expects "pc" in its target, so the old value is
  // put back after the call.
  const QString saved = Global::channel;
  // The space and the slash show that the channel is encoded like other query values: they arrive
  // as + and %2F.
  Global::channel = QStringLiteral("pc beta/2");
  service.reply("GET", "/api/getVersion", Reply::envelope(200, nullptr));
  runTask(user_module::getPcUpgradeInfo());
  // Restored before the check, so a failing expectation cannot leave the changed channel behind.
  Global::channel = saved;
  EXPECT_EQ(service.requests().at(0).target, "/api/getVersion?packageType=3&code=pc+beta%2F2");
}

// The answer reaches the caller decoded, or its decoding error does.
TEST_F(ApiModules, AnswersAreDecodedAndDecodingErrorsReachTheCaller) {
  // The service may send versionCode as text: "125" has to arrive as the number 125.
  service.reply("GET", "/api/getVersion",
                Reply::envelope(200, Json::parse(R"({"now":{"versionCode":"125","url":"u"}})")));
  const auto upgrade = runTask(user_module::getPcUpgradeInfo());
  // Both levels are optional and are dereferenced below, so the test ends here if either is
  // missing.
  ASSERT_TRUE(upgrade.data && upgrade.data->now);
  EXPECT_EQ(upgrade.data->now->versionCode, 125);
  // The data sent holds only `now`, so this code is not read from there; it equals the envelope's.
  EXPECT_EQ(upgrade.data->code, 200);

  // Takes the place of the reply set above for the same method and path. Now versionCode is
  // missing, which must fail the decoding rather than yield a default number.
  service.reply("GET", "/api/getVersion",
                Reply::envelope(200, Json::parse(R"({"now":{"url":"u"}})")));
  // EXPECT_THROW would check only the type of the error; catching it here lets the test look at
  // its path too.
  try {
    runTask(user_module::getPcUpgradeInfo());
    // Reached only when nothing was thrown. It records the failure and lets the rest of the test
    // go on.
    ADD_FAILURE() << "a version without versionCode was accepted";
  } catch (const JsonDecodeError& error) {
    // The path starts at the root of the answer, so it includes the envelope's "data".
    EXPECT_EQ(error.path(), "data.now.versionCode");
  }

  // A failure reported by the service is not thrown: its code and message reach the caller in the
  // record, and the user data stays unset.
  service.reply("GET", "/api/user/info", Reply::envelope(500, "", "expired"));
  const UserInfoResponse user = runTask(user_module::userInfo());
  EXPECT_EQ(user.code, 500);
  EXPECT_EQ(user.msg, "expired");
  EXPECT_FALSE(user.data.has_value());

  // Text is not accepted for every number: "125" passed as versionCode above, but this answer,
  // whose total is the string "3", makes the call throw. The body is written out whole because
  // total stands beside data, not inside it.
  service.reply("GET", "/api/order/list",
                Reply::json(Json::parse(R"({"code":200,"total":"3","data":[]})")));
  EXPECT_THROW(runTask(payment_module::orderList()), JsonDecodeError);

  // Here the envelope's data is a list. The decoded record keeps it under its own `data` member,
  // hence data->data[0] below.
  service.reply("GET", "/api/help/get/helpContent",
                Reply::envelope(200, Json::parse(R"([{"title":"t","contentUrl":"u"}])")));
  const auto help = runTask(user_module::getHelpContent());
  ASSERT_TRUE(help.data);
  EXPECT_EQ(help.data->data[0]["contentUrl"], "u");

  service.reply(
      "GET", "/api/user/login/device/page",
      Reply::json(Json::parse(R"({"code":200,"msg":"ok","total":1,"data":[{"id":"7"}]})")));
  // This call hands over the whole answer, envelope included, so that total stays available beside
  // the list.
  const auto devices = runTask(user_module::getUserClientList());
  ASSERT_TRUE(devices.data);
  // Comparing the dumped text also checks the order of the keys: code, msg, total, data is not
  // alphabetical, so it must have been kept as received.
  EXPECT_EQ(devices.data->dump(), R"({"code":200,"msg":"ok","total":1,"data":[{"id":"7"}]})");
}

}  // namespace
