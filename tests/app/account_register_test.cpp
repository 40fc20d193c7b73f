// The registration form: when "注册" can be pressed, the agreement, the code request with its
// countdown, and the registration request and its ending in the login dialog.
#include <QTextDocument>

#include "account_fixture.h"
#include "commons/methods.h"
#include "commons/widgets/varno_checkbox.h"
#include "screen/user/account/account_login.h"
#include "screen/user/account/account_register.h"
#include "screen/user/account/account_widgets.h"

namespace {

using namespace account_test;

// Exercises the registration dialog against the fake service, along with the links between it and
// the login dialog. openRegister shows the form and kTag finds it in the tag list. Refusals made
// by the form itself appear as a field error, a notice or the agreement dialog and send nothing,
// while the service's refusals appear as a toast and keep the form. A finished registration hands
// over to the login dialog without starting a session.
const QString kTag = QStringLiteral("registerDialog");

class RegisterTest : public AccountTest {
 protected:
  AccountRegister* openRegister() {
    account_dialogs::showRegister(container());
    settle();
    return dialog<AccountRegister>(kTag);
  }
};

TEST_F(RegisterTest, RegisterNeedsThreeValidFieldsAndTheAgreement) {
  open();
  answer("POST", "/api/register/v2", 200);
  AccountRegister* form = openRegister();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(enabled(form, "register"));
  type(form, "mobile", "13800000001");
  type(form, "code", "123456");
  type(form, "password", "abcdefg1");  // no upper case
  EXPECT_FALSE(enabled(form, "register"));
  EXPECT_EQ(child<VarnoTextField>(form, "password")->errorText(),
            "密码必须包含大小写字母和数字，长度为8到20位");
  // Eight characters with both cases and a digit, so the space alone has to make it fail.
  type(form, "password", "Abc def1");  // white space
  EXPECT_FALSE(enabled(form, "register"));
  type(form, "password", "Abcdefg1");
  EXPECT_TRUE(enabled(form, "register"));  // the agreement takes no part in it

  // Unticked: the agreement notice first; declining or closing it sends nothing.
  for (const char* answerWith : {"cancel", "close"}) {
    // Each pass presses the button on the same form, which shows that a declined agreement leaves
    // the fields filled and the button usable.
    button(form, "register")->click();
    settle();
    ASSERT_EQ(tags(), QStringList({kTag, "loginAgreementConfirmationDialog"})) << answerWith;
    QWidget* agreement = dialog<QWidget>("loginAgreementConfirmationDialog");
    if (QString(answerWith) == "cancel") {
      button(agreement, "cancel")->click();
    } else {
      agreement->findChild<VarnoCloseButton*>()->tapped();
    }
    settle();
    EXPECT_EQ(tags(), QStringList({kTag})) << answerWith;
    EXPECT_FALSE(child<VarnoCheckbox>(form, "agreement")->value()) << answerWith;
  }
  EXPECT_TRUE(received().empty());

  // Accepting ticks the box and registers at once.
  button(form, "register")->click();
  settle();
  button(dialog<QWidget>("loginAgreementConfirmationDialog"), "agree")->click();
  // The form's tag goes on success; a refusal keeps the form, so this wait would not be met after
  // one.
  waitUntil([] { return !tags().contains(kTag); });
  settle();
  EXPECT_EQ(received(),
            std::vector<std::string>(
                {"POST /api/register/v2?code=123456&mobile=13800000001&password=Abcdefg1"}));
  EXPECT_EQ(toast(), "注册成功。");
  EXPECT_EQ(toastIcon(), "assets/svg/toast_success.svg");
  EXPECT_EQ(tags(), QStringList({"loginDialog"}));
  auto* login = dialog<AccountLogin>("loginDialog");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->loginType(), 1);
  EXPECT_EQ(login->account(), "");  // the new account is not carried over
  EXPECT_FALSE(loading());
  EXPECT_FALSE(user().state().isLoggedIn());  // registration never logs in
  EXPECT_EQ(folder.record()->rememberList()->size(), 0);
}

TEST_F(RegisterTest, RefusedRegistrationKeepsTheForm) {
  open();
  answer("POST", "/api/register/v2", 1007, nullptr, "验证码已过期");
  AccountRegister* form = openRegister();
  type(form, "mobile", "13800000001");
  type(form, "code", "123456");
  type(form, "password", "Abcdefg1");
  tap(child<VarnoCheckbox>(form, "agreement"));
  // A refusal leaves the form open, so the toast is the sign that the answer has arrived. The box
  // was ticked beforehand, so the press sends the request without the agreement dialog.
  press(form, "register", [] { return !toast().isEmpty(); });
  settle();
  EXPECT_EQ(toast(), "验证码已过期");
  EXPECT_EQ(tags(), QStringList({kTag}));
  EXPECT_TRUE(enabled(form, "register"));
  EXPECT_TRUE(form->agreed());
  EXPECT_EQ(child<VarnoTextField>(form, "mobile")->text(), "13800000001");
  EXPECT_FALSE(loading());
}

TEST_F(RegisterTest, CodeRequestChecksTheNumberAndCountsDown) {
  open();
  AccountRegister* form = openRegister();
  type(form, "mobile", "12000000000");  // eleven digits, second digit 2
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(notice(), "请输入有效的电话号码");
  EXPECT_EQ(noticeKind(), NotifyKind::error);
  EXPECT_TRUE(received().empty());

  // The next number passes the form's check, so the refusal comes from the service: a toast
  // instead of a notice, and one recorded request.
  answer("POST", "/api/public/sms/send/register", 1003, nullptr, "手机号已注册");
  type(form, "mobile", "13800000001");
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(toast(), "手机号已注册");
  EXPECT_EQ(received(),
            std::vector<std::string>({"POST /api/public/sms/send/register?mobile=13800000001"}));

  advance(3s);  // the failure toast goes
  answer("POST", "/api/public/sms/send/register", 200);
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting);
  EXPECT_EQ(toast(), "验证码已发送至您的手机，请注意查收");
  auto* code = child<CodeVarnoTextField>(form, "code");
  // The count runs from 60, so after 59 seconds it shows 1. Two more seconds take it to 0 and then
  // one past it, which is when the link returns, 61 seconds after the start.
  advance(59s);
  EXPECT_EQ(code->suffixText(), "1s重新获取");
  advance(2s);
  EXPECT_EQ(code->phase(), CodeVarnoTextField::Phase::idle);
}

TEST_F(RegisterTest, BackToLoginAndCloseButton) {
  open();
  AccountRegister* form = openRegister();
  // The links swap one dialog for the other, so the tag list holds a single entry after each step.
  emit child<QLabel>(form, "backToLogin")->linkActivated("#");
  settle();
  EXPECT_EQ(tags(), QStringList({"loginDialog"}));

  // The login form's link comes back here; the close button opens nothing.
  emit child<QLabel>(dialog<AccountLogin>("loginDialog"), "register")->linkActivated("#");
  settle();
  EXPECT_EQ(tags(), QStringList({kTag}));
  dialog<AccountRegister>(kTag)->findChild<VarnoCloseButton*>()->tapped();
  settle();
  EXPECT_TRUE(tags().isEmpty());
}

// The documents of the two forms' agreement boxes open the mobile web site's pages: the login
// form names the user agreement first, the registration form the privacy policy.
TEST_F(RegisterTest, AgreementDocumentsOpenTheServicePages) {
  open();
  // The page addresses start with this global setting. It outlives the test, so it is cleared at
  // the end.
  Global::mobileWebUrl = QStringLiteral("https://m.example.test");
  QStringList opened;
  // The replacement records each address and returns true, so no browser opens. setUrlOpener hands
  // back the opener it replaced, which is kept to be restored at the end.
  auto previous = methods::setUrlOpener([&opened](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  // label is the visible text and pages the addresses its two links open, in the same order. The
  // privacy page comes first for registration and second for login.
  const struct {
    const char* name;
    QString tag;
    std::function<QWidget*()> openForm;
    QString label;
    QStringList pages;
  } cases[] = {
      {"registration",
       kTag,
       [this] { return openRegister(); },
       "《隐私政策》和《服务条款》",
       {"https://m.example.test/privacy.html", "https://m.example.test/vipagreement.html"}},
      {"login",
       "loginDialog",
       [this] {
         login_dialog::show();
         settle();
         return dialog<AccountLogin>("loginDialog");
       },
       "《用户协议》和《隐私政策》",
       {"https://m.example.test/vipagreement.html", "https://m.example.test/privacy.html"}},
  };
  for (const auto& c : cases) {
    opened.clear();
    QWidget* form = c.openForm();
    ASSERT_NE(form, nullptr) << c.name;
    auto* check = form->findChild<account_widgets::AgreementCheck*>();
    ASSERT_NE(check, nullptr) << c.name;
    QTextDocument shown;
    shown.setHtml(check->label()->text());
    EXPECT_EQ(shown.toPlainText(), c.label) << c.name;
    // The targets give the link's position, so first must open pages[0]: privacy.html for
    // registration, vipagreement.html for login.
    emit check->label()->linkActivated("first");
    emit check->label()->linkActivated("second");
    settle();
    EXPECT_EQ(opened, c.pages) << c.name;
    EXPECT_FALSE(check->agreed()) << c.name;  // following a link ticks nothing
    // Closes the form by its tag so that the next case starts with no dialog showing.
    overlays().dismiss(c.tag, {});
    settle();
    EXPECT_TRUE(tags().isEmpty()) << c.name;
  }
  methods::setUrlOpener(previous);
  Global::mobileWebUrl.clear();
}

}  // namespace
