// Password reset (logged out, from the login form) and password change (logged in, from the
// user centre): their routes by channel, the confirmation rules, and the ended session.
#include "account_fixture.h"
#include "screen/user/account/account_login.h"
#include "screen/user/account/account_update_password.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/forget_pw_screen.h"

namespace {

using namespace account_test;

// Drives two password forms through the real dialogs against the fake service. openReset reaches
// the reset form by the login dialog's link, while openChange shows the change form directly with
// a chosen channel; both use the tag kTag, so submit can wait on either. A test opens the fixture
// and sets the service's answers, then opens a form, requests a code, fills the fields and
// submits. Successful runs finish in expectEnded.
const QString kTag = QStringLiteral("resetPasswordDialog");

class PasswordTest : public AccountTest {
 protected:
  AccountUpdatePassword* openReset() {
    login_dialog::show();
    settle();
    emit child<QLabel>(dialog<AccountLogin>("loginDialog"), "forgetPassword")->linkActivated("#");
    settle();
    EXPECT_EQ(tags(), QStringList({kTag}));
    return dialog<AccountUpdatePassword>(kTag);
  }
  // Channel 1 means e-mail and 0 the mobile phone, like isCheckEmail in the service's replies. The
  // mobile number is fixed here, so a caller varies the channel and the e-mail address.
  ForgetPWScreen* openChange(int channel, QString email) {
    ProviderContainer* owner = &container();
    auto* screen = show<ForgetPWScreen>(
        [owner, channel, email] {
          return new ForgetPWScreen(*owner, channel, QStringLiteral("13800000001"), email);
        },
        kTag);
    settle();
    return screen;
  }
  // The new password goes in before the confirmation because the confirmation is checked against
  // it when typed. A later edit of the new password does not check the confirmation again, which
  // two tests rely on.
  static void fill(QWidget* form, const QString& password, const QString& confirmation) {
    type(form, "code", "123456");
    type(form, "newPassword", password);
    type(form, "confirmation", confirmation);
  }
  // The wait ends when the form has gone or a toast shows, so a toast left from an earlier step
  // would end it at once.
  void submit(QWidget* form) {
    press(form, "confirm", [] { return !tags().contains(kTag) || !toast().isEmpty(); });
    settle();
  }
  // After success: the session ended locally, the login dialog is showing, settings untouched.
  void expectEnded(const QString& loginsBefore) {
    EXPECT_EQ(tags(), QStringList({"loginDialog"}));
    EXPECT_EQ(toast(), "修改成功，请重新登录");
    EXPECT_EQ(toastIcon(), "assets/svg/toast_success.svg");
    EXPECT_EQ(user().state().token, "");
    EXPECT_FALSE(user().state().isLoggedIn());
    EXPECT_TRUE(calls().contains("clearDevicesData done"));
    EXPECT_FALSE(calls().contains("requestLogout"));
    EXPECT_EQ(logins(), loginsBefore);
    EXPECT_FALSE(loading());
  }
};

// The code reply decides the submission route: isCheckEmail 1 leads to the e-mail reset and 0 to
// recoverPwd.
TEST_F(PasswordTest, ResetGoesWhereTheCodeWent) {
  struct Case {
    const char* name;
    Json payload;
    const char* notice;
    const char* submission;
  };
  const Case cases[] = {
      {"e-mail",
       {{"isCheckEmail", 1}, {"email", "x@y.cn"}},
       "验证码已发送至：x@y.cn",
       R"(POST /api/user/email/reset/pwd {"mobile":"13800000001","code":"123456","password":"Newpass12"})"},
      {"sms",
       {{"isCheckEmail", 0}},
       "",
       R"(POST /api/user/recoverPwd {"mobile":"13800000001","code":"123456","password":"Newpass12"})"},
  };
  for (const Case& c : cases) {
    // Opens with a logged-in account, although the form is reached from the login dialog, so that
    // expectEnded has a session whose end it can see.
    open({.loginList = entries({{"13800000001", "tok-1"}})}, QStringLiteral("13800000001"));
    answer("GET", "/api/public/reset/pwd/code", 200, c.payload);
    // Both submission routes answer with success, so a wrong choice of route shows up in the
    // received list, not as a failed request.
    answer("POST", "/api/user/email/reset/pwd", 200);
    answer("POST", "/api/user/recoverPwd", 200);
    AccountUpdatePassword* form = openReset();
    ASSERT_NE(form, nullptr) << c.name;
    type(form, "mobile", "13800000001");
    EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting) << c.name;
    EXPECT_EQ(form->notice(), c.notice) << c.name;
    EXPECT_EQ(child<QLabel>(form, "notice")->isVisibleTo(form), QString(c.notice) != "") << c.name;
    // A confirmation that matched, then another new password that passes: still enabled, and
    // the new password field's text is sent.
    fill(form, "Oldpass12", "Oldpass12");
    type(form, "newPassword", "Newpass12");
    EXPECT_TRUE(enabled(form, "confirm")) << c.name;
    submit(form);
    EXPECT_EQ(received(), std::vector<std::string>(
                              {"GET /api/public/reset/pwd/code?mobile=13800000001", c.submission}))
        << c.name;
    expectEnded("13800000001=tok-1");
    reset();
    service.clearRequests();
  }
}

TEST_F(PasswordTest, ResetCodeRequestFailures) {
  open();
  AccountUpdatePassword* form = openReset();
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(notice(), "请输入有效的手机号码");
  EXPECT_TRUE(received().empty());

  // A payload that is not a map is an internal error; the channel stays.
  answer("GET", "/api/public/reset/pwd/code", 200, "sent");
  type(form, "mobile", "13800000001");
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_TRUE(toast().startsWith("内部错误: ")) << toast().toStdString();
  EXPECT_EQ(form->channel(), 0);

  // An e-mail reply sets the channel; editing the number clears the notice, not the channel.
  advance(3s);
  answer("GET", "/api/public/reset/pwd/code", 200, {{"isCheckEmail", 1}, {"email", "x@y.cn"}});
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting);
  EXPECT_EQ(form->channel(), 1);
  type(form, "mobile", "13800000002");
  EXPECT_EQ(form->notice(), "");
  EXPECT_EQ(form->channel(), 1);

  // The confirmation's own rules: the strong rule first, then equality.
  type(form, "newPassword", "Newpass12");
  // This text breaks both rules, being weak and unlike Newpass12, so the message shows which one
  // is checked first. Newpass13 below is strong and differs in its last character, which leaves
  // equality to fail.
  type(form, "confirmation", "short");
  EXPECT_EQ(child<VarnoTextField>(form, "confirmation")->errorText(),
            "密码必须包含大小写字母和数字，长度为8到20位");
  type(form, "confirmation", "Newpass13");
  EXPECT_EQ(child<VarnoTextField>(form, "confirmation")->errorText(), "两次输入的密码不一致");
}

TEST_F(PasswordTest, ChangeUsesTheChannelItWasOpenedWith) {
  struct Case {
    const char* name;
    int channel;
    QString email;
    const char* label;
    const char* address;
    const char* codeRequest;
    const char* sent;
    const char* submission;
  };
  // The e-mail case has no e-mail address and shows an empty one, though a mobile number is there;
  // the sms case has an e-mail but shows the mobile number. So the channel picks the address, not
  // whichever one is present.
  const Case cases[] = {
      {"e-mail", 1, "", "验证邮箱", "", "GET /api/update/pwd/email/code",
       "验证码已发送至您的邮箱，请注意查收",
       R"(POST /api/user/email/update/pwd {"code":"123456","password":"Newpass12"})"},
      {"sms", 0, "x@y.cn", "验证手机", "13800000001",
       "POST /api/user/sms/send/reset?mobile=13800000001", "验证码已发送至您的手机，请注意查收",
       "POST /api/user/resetPwd?code=123456&password=Newpass12"},
  };
  for (const Case& c : cases) {
    open({.loginList = entries({{"13800000001", "tok-1"}})}, QStringLiteral("13800000001"));
    answer("GET", "/api/update/pwd/email/code", 200);
    answer("POST", "/api/user/sms/send/reset", 200);
    answer("POST", "/api/user/email/update/pwd", 200);
    answer("POST", "/api/user/resetPwd", 200);
    ForgetPWScreen* form = openChange(c.channel, c.email);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QLabel>(form, "channel")->text(), c.label) << c.name;
    EXPECT_EQ(child<account_widgets::ElidedLabel>(form, "address")->text(), c.address) << c.name;
    EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting) << c.name;
    EXPECT_EQ(notice(), c.sent) << c.name;
    fill(form, "Newpass12", "Newpass12");
    submit(form);
    EXPECT_EQ(received(), std::vector<std::string>({c.codeRequest, c.submission})) << c.name;
    // The first letter of the expected request picks the path: G for the GET of the e-mail case,
    // otherwise the sms path. The code request must carry the open session's token.
    EXPECT_EQ(authorizationOf(c.codeRequest[0] == 'G' ? "/api/update/pwd/email/code"
                                                      : "/api/user/sms/send/reset"),
              "session-token")
        << c.name;
    expectEnded("13800000001=tok-1");
    reset();
    service.clearRequests();
  }
}

TEST_F(PasswordTest, ChangeComparesThePasswordsAtSubmission) {
  open({}, QStringLiteral("13800000001"));
  answer("POST", "/api/user/resetPwd", 1008, nullptr, "验证码错误");
  ForgetPWScreen* form = openChange(0, "");
  fill(form, "Newpass12", "Newpass12");
  type(form, "newPassword", "Newpass34");  // edited after the confirmation
  // The button follows the fields' own checks, and the confirmation passed while it still equalled
  // Newpass12. The comparison made on the click catches the difference.
  EXPECT_TRUE(enabled(form, "confirm"));
  // Clicked directly because submit waits for a toast or a closed form, and this refusal gives a
  // notice.
  button(form, "confirm")->click();
  settle();
  EXPECT_EQ(notice(), "两次输入的密码不一致");
  EXPECT_EQ(noticeKind(), NotifyKind::error);
  EXPECT_TRUE(received().empty());

  // A refusal keeps the form and the session.
  type(form, "confirmation", "Newpass34");
  submit(form);
  EXPECT_EQ(toast(), "验证码错误");
  EXPECT_EQ(tags(), QStringList({kTag}));
  EXPECT_TRUE(user().state().isLoggedIn());
  EXPECT_FALSE(loading());
}

}  // namespace
