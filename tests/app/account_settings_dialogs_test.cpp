// The dialogs of the user centre's account settings: the e-mail check and binding, the security
// code and the new-device verification switch, with their requests and the session's record.
#include "account_fixture.h"
#include "commons/utils/varno_dialog.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/bind_email_dialog.h"
#include "screen/user/check_email_dialog.h"
#include "screen/user/security_code_dialog.h"
#include "screen/user/verification_config_dialog.h"

namespace {

using namespace account_test;

// Runs each settings dialog against scripted answers and checks three things together: the exact
// requests, what the user is shown, and the user record in the session. Each test first logs in
// with a chosen record, then opens a dialog, requests or types a code and submits. Where a change
// is accepted, the verification and e-mail tests compare the whole record with a copy taken
// earlier, so an unintended change to another field fails them. Loops over cases end with reset()
// and clearRequests(), which keeps one case's state and requests out of the next.
class SettingsDialogsTest : public AccountTest {
 protected:
  // Logged in with a record that has a verified e-mail.
  void openWithRecord(Json record) {
    open({}, QStringLiteral("13800000001"));
    user().updateUserData(record);
  }
  void submit(QWidget* form, const QString& name, const QString& tag) {
    // Waits until the dialog closes or a toast appears, so it covers success and refusal alike. A
    // toast left from an earlier step would satisfy it at once, hence the advance(3s) calls before
    // presses that follow one.
    press(form, name, [tag] { return !tags().contains(tag) || !toast().isEmpty(); });
    settle();
  }
};

TEST_F(SettingsDialogsTest, EmailCheckThenBindingChangesOnlyTheAddress) {
  openWithRecord({{"email", "old@mail.cn"}, {"isCheckEmail", 1}, {"userNick", "nick"}});
  // A copy by value, taken before any change, to compare the whole record with at the end.
  const UserInfoData before = *user().state().data;
  ProviderContainer* owner = &container();
  auto* check = show<CheckEmailDialog>(
      [owner] { return new CheckEmailDialog(*owner, QStringLiteral("old@mail.cn")); },
      CheckEmailDialog::tag);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(child<account_widgets::ElidedLabel>(check, "address")->text(), "old@mail.cn");
  EXPECT_FALSE(enabled(check, "verify"));

  answer("GET", "/api/email/unbind/code", 200);
  EXPECT_EQ(requestCode(check), CodeVarnoTextField::Phase::counting);
  EXPECT_EQ(toast(), "验证码已发送至您的邮箱，请注意查收");
  advance(3s);

  // A refused check keeps the dialog and opens nothing.
  answer("POST", "/api/user/email/unbind/check", 1009, nullptr, "验证码错误");
  type(check, "code", "111111");
  EXPECT_TRUE(enabled(check, "verify"));
  submit(check, "verify", CheckEmailDialog::tag);
  EXPECT_EQ(toast(), "验证码错误");
  EXPECT_EQ(tags(), QStringList({CheckEmailDialog::tag}));
  EXPECT_FALSE(loading());
  advance(3s);

  // Follow ub-77: the check's answer supplies it, the binding dialog receives it, and the final
  // binding request sends it back.
  answer("POST", "/api/user/email/unbind/check", 200, {{"unbindCode", "ub-77"}});
  type(check, "code", "222222");
  submit(check, "verify", CheckEmailDialog::tag);
  EXPECT_EQ(tags(), QStringList({BindEmailDialog::tag}));
  auto* bind = dialog<BindEmailDialog>(BindEmailDialog::tag);
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(bind->unbindCode(), "ub-77");

  // An address without a dot after the at sign: the notice, nothing sent.
  service.clearRequests();
  type(bind, "email", "new@mailcn");
  EXPECT_EQ(requestCode(bind), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(notice(), "请输入有效的邮箱");
  EXPECT_TRUE(received().empty());
  // A complete code is not enough: the button stays disabled while the address is invalid.
  type(bind, "code", "333333");
  EXPECT_FALSE(enabled(bind, "bind"));

  answer("GET", "/api/email/binding/code", 200);
  answer("POST", "/api/user/email/binding", 200);
  type(bind, "email", "new@mail.cn");
  EXPECT_EQ(requestCode(bind), CodeVarnoTextField::Phase::counting);
  EXPECT_TRUE(enabled(bind, "bind"));
  advance(3s);
  submit(bind, "bind", BindEmailDialog::tag);
  // The list was cleared after the check, so these two requests are all that the binding dialog
  // sent, and the rejected address added none.
  EXPECT_EQ(
      received(),
      std::vector<std::string>(
          {"GET /api/email/binding/code?email=new%40mail.cn",
           R"(POST /api/user/email/binding {"code":"333333","email":"new@mail.cn","unbindCode":"ub-77"})"}));
  EXPECT_EQ(toast(), "新邮箱绑定成功");
  EXPECT_TRUE(tags().isEmpty());
  // Only the address may differ. The nickname and the verified flag must survive the binding.
  UserInfoData expected = before;
  expected.email = QStringLiteral("new@mail.cn");
  EXPECT_EQ(*user().state().data, expected);
  EXPECT_FALSE(loading());
}

TEST_F(SettingsDialogsTest, SecurityCodeChannelRulesAndSubmission) {
  struct Case {
    const char* name;
    Json record;
    int channel;
    const char* label;
    const char* codeRequest;
  };
  // The e-mail channel needs both the flag and a non-empty address. If either is lacking, the
  // dialog falls back to the phone.
  const Case cases[] = {
      {"e-mail",
       {{"isCheckEmail", 1}, {"email", "u@mail.cn"}},
       1,
       "邮箱验证",
       "GET /api/email/securityCode"},
      {"e-mail flag without address",
       {{"isCheckEmail", 1}, {"email", ""}},
       0,
       "手机验证",
       "GET /api/mobile/securityCode"},
      {"sms",
       {{"isCheckEmail", 0}, {"email", "u@mail.cn"}},
       0,
       "手机验证",
       "GET /api/mobile/securityCode"},
  };
  for (const Case& c : cases) {
    openWithRecord(c.record);
    answer("GET", "/api/email/securityCode", 200);
    answer("GET", "/api/mobile/securityCode", 200);
    answer("POST", "/api/user/securityCode", 200);
    ProviderContainer* owner = &container();
    auto* form = show<SecurityCodeDialog>([owner] { return new SecurityCodeDialog(*owner); },
                                          SecurityCodeDialog::tag);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->channel(), c.channel) << c.name;
    EXPECT_EQ(child<QLabel>(form, "channel")->text(), c.label) << c.name;
    EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting) << c.name;
    EXPECT_EQ(received(), std::vector<std::string>({c.codeRequest})) << c.name;
    EXPECT_EQ(notice(), c.channel == 1 ? "验证码已发送至您的邮箱，请注意查收"
                                       : "验证码已发送至您的手机，请注意查收")
        << c.name;

    type(form, "code", "123456");
    // One rule broken at a time: six characters with a symbol, then only five, then seven.
    for (const char* bad : {"abc12!", "abc12", "abc1234"}) {
      type(form, "securityCode", bad);
      EXPECT_EQ(child<VarnoTextField>(form, "securityCode")->errorText(),
                "安全码必须为6位数字或字母")
          << bad;
    }
    type(form, "securityCode", "abc123");
    // Differs from the code in its last character only, which is enough for the error and a
    // disabled button.
    type(form, "confirmation", "abc124");
    EXPECT_EQ(child<VarnoTextField>(form, "confirmation")->errorText(), "两次输入的安全码不一致");
    EXPECT_FALSE(enabled(form, "submit"));
    type(form, "confirmation", "abc123");
    // Changed after a matching confirmation: still enabled, refused at submission.
    type(form, "securityCode", "xyz789");
    EXPECT_TRUE(enabled(form, "submit"));
    button(form, "submit")->click();
    settle();
    EXPECT_EQ(notice(), "两次输入的安全码不一致");
    // The one request is the earlier code request, so the mismatch was caught in the form and
    // nothing was submitted.
    EXPECT_EQ(received().size(), 1u);

    type(form, "confirmation", "xyz789");
    advance(3s);
    submit(form, "submit", SecurityCodeDialog::tag);
    // codeType repeats the channel the code was requested by: 1 for e-mail, 0 for the phone.
    EXPECT_EQ(received().back(),
              "POST /api/user/securityCode {\"codeType\":" + std::to_string(c.channel) +
                  ",\"securityCode\":\"xyz789\",\"code\":\"123456\"}")
        << c.name;
    EXPECT_EQ(toast(), "安全码设置成功");
    EXPECT_EQ(toastIcon(), std::nullopt);  // a plain toast
    EXPECT_TRUE(tags().isEmpty());
    EXPECT_FALSE(loading());
    reset();
    service.clearRequests();
  }
}

TEST_F(SettingsDialogsTest, VerificationSwitchGoesBothWays) {
  struct Case {
    const char* name;
    int status;  // 1: on now, to be turned off
    const char* heading;
    const char* codeRequest;
    const char* submission;
    int stored;
  };
  const Case cases[] = {
      {"turn off", 1, "关闭新设备登录验证", "GET /api/email/second/verify/close/code",
       R"(POST /api/user/second/verify/status {"secondVerifyStatus":1,"code":"123456"})", 1},
      {"turn on", 0, "开启新设备登录验证", "GET /api/email/second/verify/open/code",
       R"(POST /api/user/second/verify/status {"secondVerifyStatus":0,"code":"123456"})", 0},
  };
  for (const Case& c : cases) {
    // The record starts at the opposite of the status handed to the dialog, so that storing it is
    // a visible change: turning off takes the record from 0 to 1, turning on from 1 to 0.
    openWithRecord({{"isCheckEmail", 1}, {"email", ""}, {"secondVerifyStatus", 1 - c.status}});
    answer("GET", "/api/email/second/verify/close/code", 200);
    answer("GET", "/api/email/second/verify/open/code", 200);
    answer("POST", "/api/user/second/verify/status", 200);
    const UserInfoData before = *user().state().data;
    ProviderContainer* owner = &container();
    const int status = c.status;
    // Empty until the dialog's task ends. It is shared because the coroutine below writes to it
    // later and may outlive this pass of the loop if an assertion returns early.
    auto result = std::make_shared<std::optional<QVariant>>();
    // Captures nothing and takes both values as parameters: a coroutine keeps its parameters in
    // its own frame, while captures would vanish with the lambda object.
    auto shown = [](QCoro::Task<QVariant> task,
                    std::shared_ptr<std::optional<QVariant>> out) -> QCoro::Task<> {
      *out = co_await std::move(task);
    };
    // Calls VarnoDialog::show directly because the value the dialog closes with is checked too.
    shown(VarnoDialog::show(
              [owner, status] {
                return new VerificationConfigDialog(*owner, 1, "13800000001", "", status);
              },
              VerificationConfigDialog::tag),
          result);
    settle();
    auto* form = dialog<VerificationConfigDialog>(VerificationConfigDialog::tag);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QLabel>(form, "heading")->text(), c.heading) << c.name;
    EXPECT_EQ(button(form, "submit")->text(), c.status == 1 ? "关闭" : "开启") << c.name;
    // The e-mail channel even without an address.
    EXPECT_EQ(child<QLabel>(form, "channel")->text(), "邮箱验证") << c.name;
    EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting) << c.name;
    type(form, "code", "123456");
    submit(form, "submit", VerificationConfigDialog::tag);
    EXPECT_EQ(received(), std::vector<std::string>({c.codeRequest, c.submission})) << c.name;
    // A value here means the dialog's task has finished. Only then may the result be unwrapped,
    // first the shared pointer and then the optional.
    ASSERT_TRUE(result->has_value()) << c.name;
    EXPECT_EQ(**result, QVariant(true)) << c.name;
    UserInfoData expected = before;
    expected.secondVerifyStatus = c.stored;
    EXPECT_EQ(*user().state().data, expected) << c.name;
    // Success is silent here, unlike the e-mail binding and the security code, which confirm with
    // a toast.
    EXPECT_EQ(toast(), "") << c.name;
    reset();
    service.clearRequests();
  }
}

TEST_F(SettingsDialogsTest, RefusedVerificationChangeKeepsTheRecord) {
  openWithRecord({{"secondVerifyStatus", 0}});
  answer("POST", "/api/user/second/verify/status", 1010, nullptr, "验证码错误");
  ProviderContainer* owner = &container();
  auto* form = show<VerificationConfigDialog>(
      [owner] { return new VerificationConfigDialog(*owner, 0, "13800000001", "", 1); },
      VerificationConfigDialog::tag);
  // No code was requested first: a typed code is enough to submit.
  type(form, "code", "123456");
  submit(form, "submit", VerificationConfigDialog::tag);
  EXPECT_EQ(toast(), "验证码错误");
  // The dialog was opened with status 1 but the record still says 0, so the session is not changed
  // ahead of the service's consent.
  EXPECT_EQ(user().state().data->secondVerifyStatus, 0);
  EXPECT_EQ(tags(), QStringList({VerificationConfigDialog::tag}));
  EXPECT_FALSE(loading());
}

}  // namespace
