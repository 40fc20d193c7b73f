// The account dialog's login form: password and code login against the fake service, what they
// store in the settings and the session, the new-device answer, the agreement and the login
// code request.
#include "screen/user/account/account_login.h"
#include <QScopeGuard>
#include "account_fixture.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_combo_box.h"

#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/dialog/confirmation/weak_password_confirmation_dialog.h"
#include "screen/user/account/account_second_verify.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/account_correlation_dialog.h"

namespace {

using namespace account_test;

const QString kLogin = QStringLiteral("loginDialog");

class AccountLoginTest : public AccountTest {
 protected:
  // Opens "loginDialog" as the application does and lets its fields report their start texts.
  AccountLogin* openLogin() {
    login_dialog::show();
    settle();
    return dialog<AccountLogin>(kLogin);
  }
  // Opens the dialog on the code tab.
  AccountLogin* openCodeLogin() {
    ProviderContainer* owner = &container();
    show<AccountLogin>(
        [owner] { return new AccountCorrelationDialog(*owner, AccountFunctionType::codeLogin); },
        kLogin);
    settle();
    return dialog<AccountLogin>(kLogin);
  }
  static void agree(AccountLogin* form) {
    tap(child<VarnoCheckbox>(form, QStringLiteral("agreement")));
    ASSERT_TRUE(form->agreed());
  }
  // Presses "登录" and waits until the login dialog has gone or the flow has reported.
  void login(AccountLogin* form) {
    press(form, QStringLiteral("login"),
          [] { return !tags().contains(kLogin) || !toast().isEmpty(); });
    settle();
  }
  // Answers the password login by the account, and the user record by the token sent.
  void serveLogins(const Json& loginData) {
    service.route("POST", "/api/login/v2", [loginData](const fake_service::RecordedRequest&) {
      return Reply::envelope(200, loginData);
    });
    service.route("GET", "/api/user/info", [](const fake_service::RecordedRequest& request) {
      const std::string token = request.header("Authorization");
      const char* mobile = token == "tok-b" ? "13900000002" : "13800000001";
      return Reply::envelope(200, userRecord(mobile));
    });
  }
};

TEST_F(AccountLoginTest, RememberedAccountLogsInAndIsRememberedAsTheNewestLogin) {
  open({.rememberMe = true,
        .loginList = entries({{"13800000001", "old-tok"}, {"13900000009", "tok9"}}),
        .autoLogin = true,
        .rememberList = entries({{"13900000009", "Other1pass"}, {"13800000001", "Pass@word1"}})});
  serveLogins({{"token", "tok-new"}, {"isWeakPwd", 0}});
  AccountLogin* form = openLogin();
  ASSERT_NE(form, nullptr);

  // The newest remembered account and its password are there without typing.
  auto* combo = child<VarnoComboBox>(form, "account");
  EXPECT_EQ(combo->entries(), QStringList({"13800000001", "13900000009"}));
  EXPECT_EQ(combo->text(), "13800000001");
  EXPECT_EQ(child<VarnoTextField>(form, "password")->text(), "Pass@word1");
  EXPECT_TRUE(enabled(form, "login"));
  // Choosing another account brings its password.
  combo->field()->controller()->setText(QStringLiteral("13900000009"));
  EXPECT_EQ(child<VarnoTextField>(form, "password")->text(), "Other1pass");
  combo->field()->controller()->setText(QStringLiteral("13800000001"));

  device_expire_confirmation_dialog::setObserver([this](QWidget*) { calls() << "expiryCheck"; });
  const auto noObserver = qScopeGuard([] { device_expire_confirmation_dialog::setObserver({}); });
  agree(form);
  login(form);
  EXPECT_FALSE(tags().contains(kLogin));
  EXPECT_EQ(toast(), "");
  EXPECT_FALSE(loading());
  EXPECT_EQ(received(), std::vector<std::string>(
                            {"POST /api/login/v2?deviceToken=dev-uuid-1&mobile=13800000001&"
                             "password=Pass%40word1",
                             "GET /api/user/info"}));
  EXPECT_EQ(authorizationOf("/api/user/info"), "tok-new");

  const UserDataState& state = user().state();
  EXPECT_TRUE(state.isLoggedIn());
  EXPECT_EQ(state.token, "tok-new");
  EXPECT_EQ(state.mobile(), "13800000001");
  // Both settings on: the account is the newest remembered login and password.
  EXPECT_EQ(logins(), "13900000009=tok9,13800000001=tok-new");
  EXPECT_EQ(passwords(), "13900000009=Other1pass,13800000001=Pass@word1");
  EXPECT_EQ(textMap(folder.onDisk()->loginList()), logins());

  // The session was cleared first; the runner heard the empty account, then the real one; the
  // devices were synced before the promotion task started.
  const QStringList& log = calls();
  const auto at = [&log](const char* step) { return log.indexOf(QString::fromUtf8(step)); };
  ASSERT_GE(at("clearSelectedDeviceCloudIds done"), 0);
  EXPECT_LT(at("clearSelectedDeviceCloudIds done"), at("SwitchUser "));
  EXPECT_LT(at("SwitchUser "), at("SwitchUser 13800000001"));
  EXPECT_LT(at("SwitchUser 13800000001"), at("syncDevicesData"));
  EXPECT_LT(at("syncDevicesData done"), at("startActivityTask"));
  // The expiry check runs once, after the devices were synced.
  EXPECT_EQ(log.count("expiryCheck"), 1);
  EXPECT_LT(at("syncDevicesData done"), at("expiryCheck"));
  EXPECT_EQ(dialog<WeakPasswordConfirmationDialog>(WeakPasswordConfirmationDialog::tag), nullptr);
}

TEST_F(AccountLoginTest, SettingsOffLeaveTheRememberedEntriesWhereTheyWere) {
  open({.rememberMe = false,
        .loginList = entries({{"13800000001", "old-tok"}, {"13900000009", "tok9"}}),
        .autoLogin = false,
        .rememberList = entries({{"13800000001", "Pass@word1"}})});
  serveLogins({{"token", "tok-new"}});
  AccountLogin* form = openLogin();
  agree(form);
  login(form);
  EXPECT_TRUE(user().state().isLoggedIn());
  EXPECT_EQ(logins(), "13800000001=old-tok,13900000009=tok9");
  EXPECT_EQ(passwords(), "13800000001=Pass@word1");
  // The two boxes write their settings at once.
  form = openLogin();
  tap(child<VarnoCheckbox>(form, "autoLogin"));
  tap(child<VarnoCheckbox>(form, "rememberMe"));
  EXPECT_TRUE(folder.record()->autoLogin());
  EXPECT_TRUE(folder.record()->rememberMe());
}

TEST_F(AccountLoginTest, WeakPasswordNoticeUntilTheAccountAsksNotToBeReminded) {
  open({.rememberList = entries({{"13900000002", "Pass@word2"}, {"13800000001", "Pass@word1"}})});
  serveLogins({{"token", "tok-a"}, {"isWeakPwd", 1}});

  AccountLogin* form = openLogin();
  agree(form);
  login(form);
  ASSERT_FALSE(tags().contains(kLogin));
  auto* notice = dialog<WeakPasswordConfirmationDialog>(WeakPasswordConfirmationDialog::tag);
  ASSERT_NE(notice, nullptr);  // the login went on behind it
  EXPECT_TRUE(user().state().isLoggedIn());
  tap(child<VarnoCheckbox>(notice, "doNotRemind"));
  button(notice, "confirm")->click();
  settle();
  EXPECT_TRUE(tags().isEmpty());
  EXPECT_EQ(*folder.record()->noWeakPasswordList(), QStringList({"13800000001"}));

  // The same account again: no notice. Another account: the notice.
  form = openLogin();
  agree(form);
  login(form);
  EXPECT_TRUE(tags().isEmpty());
  form = openLogin();
  child<VarnoComboBox>(form, "account")->field()->controller()->setText("13900000002");
  agree(form);
  login(form);
  EXPECT_EQ(tags(), QStringList({WeakPasswordConfirmationDialog::tag}));
  // Its close button stores nothing.
  dialog<WeakPasswordConfirmationDialog>(WeakPasswordConfirmationDialog::tag)
      ->closeButton()
      ->tapped();
  settle();
  EXPECT_EQ(*folder.record()->noWeakPasswordList(), QStringList({"13800000001"}));
}

TEST_F(AccountLoginTest, NewDeviceAnswerOpensTheSecondVerificationWithTheAnswersAccount) {
  struct Case {
    const char* name;
    Json data;
    bool verification;
  };
  const Case cases[] = {
      {"map", {{"isCheckEmail", 1}, {"mobile", "13800000001"}, {"email", "a@b.cn"}}, true},
      {"not a map", "new device", false},
  };
  open({.loginList = entries({{"13800000001", "old-tok"}}),
        .autoLogin = true,
        .rememberList = entries({{"13800000001", "Pass@word1"}})});
  for (const Case& c : cases) {
    service.clearRequests();
    answer("POST", "/api/login/v2", 110, c.data, "new device");
    AccountLogin* form = openLogin();
    agree(form);
    login(form);
    EXPECT_EQ(notice(), "新设备首次登录，请进行安全验证") << c.name;
    EXPECT_EQ(noticeKind(), NotifyKind::warning) << c.name;
    EXPECT_FALSE(loading()) << c.name;
    EXPECT_EQ(received().size(), 1u) << c.name;  // no user record yet
    EXPECT_EQ(logins(), "13800000001=old-tok") << c.name;
    if (!c.verification) {
      EXPECT_TRUE(tags().isEmpty()) << c.name;
      continue;
    }
    EXPECT_EQ(tags(), QStringList({"verificationDialog"})) << c.name;
    auto* verify = dialog<AccountSecondVerify>("verificationDialog");
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify->target().kind(), 1);
    EXPECT_EQ(verify->target().mobile, "13800000001");
    EXPECT_EQ(verify->target().email, "a@b.cn");
    EXPECT_EQ(verify->target().password, "Pass@word1");
    EXPECT_EQ(child<QLabel>(verify, "channel")->text(), "验证邮箱");
    EXPECT_EQ(child<account_widgets::ElidedLabel>(verify, "address")->text(), "a@b.cn");
    verify->findChild<VarnoCloseButton*>()->tapped();
    settle();
    EXPECT_TRUE(tags().isEmpty());
  }
}

TEST_F(AccountLoginTest, StrictAccountCheckOnlyOnThePasswordTab) {
  open({.loginList = entries({{"14200000000", "old-tok"}})});
  AccountLogin* form = openLogin();
  type(form, "account", "14200000000");  // passes the field's rule, not the carrier list
  type(form, "password", "whatever");
  EXPECT_TRUE(enabled(form, "login"));
  agree(form);
  login(form);
  EXPECT_EQ(toast(), "请输入正确的账号。");
  EXPECT_TRUE(received().empty());
  EXPECT_FALSE(calls().contains("showDevicePage"));  // nothing was cleared
  EXPECT_TRUE(tags().contains(kLogin));
  advance(3s);  // the toast goes

  // The code tab sends the same account; a 110 answer there is a failure.
  tap(child<AccountTab>(form, "验证码登录"));
  settle();
  EXPECT_EQ(form->loginType(), 2);
  answer("GET", "/api/public/sms/send/login/v3", 200, {{"isCheckEmail", 0}});
  answer("POST", "/api/smsLogin/v2", 110, {{"mobile", "14200000000"}}, "请先完成设备验证");
  type(form, "mobile", "14200000000");
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting);
  EXPECT_EQ(child<QLabel>(form, "codeNotice")->text(), "验证码已发送至：14200000000");
  type(form, "code", "123456");
  login(form);
  EXPECT_EQ(toast(), "请先完成设备验证");
  EXPECT_EQ(toastIcon(), "assets/svg/toast_failure.svg");
  EXPECT_EQ(received().back(), "POST /api/smsLogin/v2?mobile=14200000000&code=123456");
  EXPECT_EQ(logins(), "");  // the account's token was forgotten
  EXPECT_TRUE(tags().contains(kLogin));
  EXPECT_FALSE(loading());
}

TEST_F(AccountLoginTest, CodeLoginByEmailWithThePasswordTabsAccountStoresNothing) {
  open({.rememberMe = true,
        .loginList = entries({{"13800000001", "old-tok"}}),
        .autoLogin = true,
        .rememberList = entries({{"13800000001", "Pass@word1"}})});
  answer("GET", "/api/public/sms/send/login/v3", 200,
         {{"isCheckEmail", 1}, {"email", "u@mail.cn"}});
  answer("POST", "/api/emailLogin", 200, {{"token", "tok-code"}});
  answer("GET", "/api/user/info", 200, userRecord("13800000001"));

  AccountLogin* form = openLogin();
  tap(child<AccountTab>(form, "验证码登录"));
  settle();
  // The mobile field starts empty, but the form keeps the account chosen on the password tab.
  EXPECT_EQ(child<VarnoTextField>(form, "mobile")->text(), "");
  EXPECT_EQ(form->findChild<VarnoCheckbox*>("autoLogin"), nullptr);
  auto* code = child<CodeVarnoTextField>(form, "code");
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting);
  EXPECT_EQ(received(),
            std::vector<std::string>({"GET /api/public/sms/send/login/v3?mobile=13800000001"}));
  EXPECT_EQ(form->codeChannel(), 1);
  EXPECT_EQ(child<QLabel>(form, "codeNotice")->text(), "验证码已发送至：u@mail.cn");
  EXPECT_TRUE(child<QLabel>(form, "codeNotice")->isVisibleTo(form));
  // The countdown: 60 down to 0, one a second, and the link one second after 0.
  EXPECT_EQ(code->suffixText(), "60s重新获取");
  advance(60s);
  EXPECT_EQ(code->suffixText(), "0s重新获取");
  advance(1s);
  EXPECT_EQ(code->suffixText(), "获取验证码");

  type(form, "code", "654321");
  agree(form);
  login(form);
  EXPECT_FALSE(tags().contains(kLogin));
  EXPECT_EQ(received().at(1), R"(POST /api/emailLogin {"mobile":"13800000001","code":"654321"})");
  EXPECT_EQ(authorizationOf("/api/user/info"), "tok-code");
  EXPECT_TRUE(user().state().isLoggedIn());
  EXPECT_EQ(logins(), "13800000001=old-tok");  // a code login stores neither token nor password
  EXPECT_EQ(passwords(), "13800000001=Pass@word1");
  EXPECT_EQ(calls().last(), "startActivityTask");

  // Back on the password tab the notice is gone and the fields start as on opening.
  form = openCodeLogin();
  EXPECT_EQ(form->loginType(), 2);
  EXPECT_EQ(child<QLabel>(form, "codeNotice")->isVisibleTo(form), false);
  tap(child<AccountTab>(form, "密码登录"));
  settle();
  EXPECT_EQ(form->account(), "13800000001");
  EXPECT_EQ(form->passwordController()->text(), "Pass@word1");
}

TEST_F(AccountLoginTest, FailedUserRecordForgetsTheTokenAndKeepsOnlyTheToken) {
  open({.loginList = entries({{"13800000001", "old-tok"}}),
        .autoLogin = true,
        .rememberList = entries({{"13800000001", "Pass@word1"}})});
  answer("POST", "/api/login/v2", 200, {{"token", "tok-new"}});
  answer("GET", "/api/user/info", 1001, nullptr, "查询用户失败");
  AccountLogin* form = openLogin();
  agree(form);
  login(form);
  EXPECT_EQ(toast(), "查询用户失败");
  EXPECT_EQ(logins(), "");
  EXPECT_EQ(user().state().token, "tok-new");
  EXPECT_FALSE(user().state().isLoggedIn());
  EXPECT_TRUE(tags().contains(kLogin));
  EXPECT_FALSE(loading());
  EXPECT_FALSE(calls().contains("syncDevicesData"));
}

TEST_F(AccountLoginTest, LoginWaitsForTheAgreement) {
  open({.rememberList = entries({{"13800000001", "Pass@word1"}})});
  serveLogins({{"token", "tok-new"}});
  AccountLogin* form = openLogin();
  button(form, "login")->click();
  settle();
  ASSERT_EQ(tags(), QStringList({kLogin, "loginAgreementConfirmationDialog"}));
  button(dialog<QWidget>("loginAgreementConfirmationDialog"), "cancel")->click();
  settle();
  EXPECT_EQ(tags(), QStringList({kLogin}));
  EXPECT_FALSE(form->agreed());
  EXPECT_FALSE(child<VarnoCheckbox>(form, "agreement")->value());
  EXPECT_TRUE(received().empty());

  button(form, "login")->click();
  settle();
  button(dialog<QWidget>("loginAgreementConfirmationDialog"), "agree")->click();
  waitUntil([] { return !tags().contains(kLogin); });
  EXPECT_TRUE(form->agreed());
  EXPECT_TRUE(form->findChild<VarnoCheckbox*>("agreement")->value());
  EXPECT_EQ(received().size(), 2u);
  EXPECT_TRUE(user().state().isLoggedIn());
}

TEST_F(AccountLoginTest, RemovingAnAccountFromTheListForgetsItsPassword) {
  open({.rememberList = entries({{"13900000002", "Pass@word2"}, {"13800000001", "Pass@word1"}})});
  AccountLogin* form = openLogin();
  test_support::runTask(child<VarnoComboBox>(form, "account")->_removeItem("13800000001"));
  EXPECT_EQ(passwords(), "13900000002=Pass@word2");
  dialog<AccountLogin>(kLogin)->findChild<VarnoCloseButton*>()->tapped();
  settle();
  form = openLogin();
  EXPECT_EQ(child<VarnoComboBox>(form, "account")->text(), "13900000002");
  EXPECT_EQ(child<VarnoTextField>(form, "password")->text(), "Pass@word2");

  // Without remembered passwords the form starts empty and "登录" waits for both fields.
  folder.record()->rememberList()->clear();
  form = openLogin();
  EXPECT_EQ(child<VarnoComboBox>(form, "account")->text(), "");
  EXPECT_FALSE(enabled(form, "login"));
  type(form, "account", "13800000001");
  EXPECT_FALSE(enabled(form, "login"));
  type(form, "password", "x");
  EXPECT_TRUE(enabled(form, "login"));
}

TEST_F(AccountLoginTest, LoginCodeRequestNeedsAValidMobile) {
  open();
  AccountLogin* form = openCodeLogin();
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(notice(), "请输入有效的手机号码");
  EXPECT_EQ(noticeKind(), NotifyKind::error);
  EXPECT_TRUE(received().empty());

  // A refused request shows the server's message and brings the link back at once.
  answer("GET", "/api/public/sms/send/login/v3", 1005, nullptr, "发送过于频繁");
  type(form, "mobile", "13800000001");
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(toast(), "发送过于频繁");
  EXPECT_EQ(form->codeNotice(), "");
}

}  // namespace
