// The second verification of a login from a new device: its code request by channel, a wrong
// code, and a successful verification with what it remembers and when.
#include "screen/user/account/account_second_verify.h"
#include "account_fixture.h"
#include "screen/dialog/confirmation/weak_password_confirmation_dialog.h"
#include "screen/user/account/account_widgets.h"
#include "screen/user/account_correlation_dialog.h"

namespace {

using namespace account_test;

// Drives the verification form from outside: a test scripts the service's answers, opens the form
// with a target, enters a code and compares the outcome. That outcome is read from the requests
// received, the toast or notice, the dialogs still open, and the stored logins and passwords.
// Answers are set before the press that needs them, since the form sends its request at once. The
// tests also pin the order of side effects, by making the login stop at different steps and
// looking at what has been stored by then.
const QString kTag = QStringLiteral("verificationDialog");

class SecondVerifyTest : public AccountTest {
 protected:
  // The lookup by tag comes after settle(), so that pending work has run before the form is
  // searched for.
  AccountSecondVerify* openVerification(SecondVerifyTarget target) {
    account_dialogs::showVerification(container(), std::move(target));
    settle();
    return dialog<AccountSecondVerify>(kTag);
  }
  // Leaves isCheckEmail unset, which selects the phone channel. The password is set so that a
  // successful login has something to remember.
  static SecondVerifyTarget bySms() {
    return {.mobile = "13800000001", .password = QStringLiteral("Pass@word1")};
  }
  void verify(AccountSecondVerify* form) {
    type(form, "code", "123456");
    // Either outcome ends the wait: the form closes on success, or a toast reports a refusal. A
    // toast still up from an earlier attempt would end it at once, so let that one go before
    // calling this again.
    press(form, "verify", [] { return !tags().contains(kTag) || !toast().isEmpty(); });
    settle();
  }
};

TEST_F(SecondVerifyTest, CodeGoesByTheChannelOfTheAnswer) {
  struct Case {
    const char* name;
    SecondVerifyTarget target;
    const char* label;
    const char* address;
    const char* request;
    const char* sent;
  };
  // Only kind 1 selects e-mail. Kind 2 and an absent kind both use the phone, even when the target
  // has an address. The e-mail request carries the mobile number as well, and the at sign is sent
  // as %40.
  const Case cases[] = {
      {"e-mail",
       {.isCheckEmail = 1, .mobile = "13800000001", .email = "a@b.cn"},
       "验证邮箱",
       "a@b.cn",
       "GET /api/public/email/send/thirdLogin?mobile=13800000001&email=a%40b.cn",
       "验证码已发送至您的邮箱，请注意查收"},
      {"absent kind", bySms(), "验证手机", "13800000001",
       "GET /api/public/mobile/newDevice?mobile=13800000001", "验证码已发送至您的手机，请注意查收"},
      {"other kind",
       {.isCheckEmail = 2, .mobile = "13800000001", .email = "a@b.cn"},
       "验证手机",
       "13800000001",
       "GET /api/public/mobile/newDevice?mobile=13800000001",
       "验证码已发送至您的手机，请注意查收"},
  };
  open();
  // Both channels are answered in every case, so a wrong choice shows up as a different request in
  // the comparison below.
  answer("GET", "/api/public/email/send/thirdLogin", 200);
  answer("GET", "/api/public/mobile/newDevice", 200);
  for (const Case& c : cases) {
    service.clearRequests();
    AccountSecondVerify* form = openVerification(c.target);
    EXPECT_EQ(child<QLabel>(form, "channel")->text(), c.label) << c.name;
    EXPECT_EQ(child<account_widgets::ElidedLabel>(form, "address")->text(), c.address) << c.name;
    // No code has been typed yet, so the form cannot be submitted.
    EXPECT_FALSE(enabled(form, "verify")) << c.name;
    EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::counting) << c.name;
    EXPECT_EQ(received(), std::vector<std::string>({c.request})) << c.name;
    EXPECT_EQ(notice(), c.sent) << c.name;
    EXPECT_EQ(noticeKind(), NotifyKind::success) << c.name;
    // Closes this case's form, so that the next lookup under the same tag finds the new one.
    form->findChild<VarnoCloseButton*>()->tapped();
    settle();
  }

  // A refused request: the server's message, and the link is ready again at once.
  answer("GET", "/api/public/mobile/newDevice", 1006, nullptr, "今日次数已用完");
  AccountSecondVerify* form = openVerification(bySms());
  EXPECT_EQ(requestCode(form), CodeVarnoTextField::Phase::idle);
  EXPECT_EQ(toast(), "今日次数已用完");
  EXPECT_FALSE(loading());
}

TEST_F(SecondVerifyTest, WrongCodeForgetsTheTokenAndLeavesTheFormOpen) {
  // old-tok belongs to the number being verified and tok9 to another account. After the refusal
  // only tok9 is left, so the removal touches just the verified number.
  open({.loginList = entries({{"13800000001", "old-tok"}, {"13900000009", "tok9"}})},
       QStringLiteral("13900000009"));
  answer("POST", "/api/newDevice/smsLogin", 1002, nullptr, "验证码错误");
  AccountSecondVerify* form = openVerification(bySms());
  verify(form);
  EXPECT_EQ(toast(), "验证码错误");
  // A single request: after a refused code the user record is not fetched.
  EXPECT_EQ(received(), std::vector<std::string>(
                            {"POST /api/newDevice/smsLogin?mobile=13800000001&code=123456"}));
  EXPECT_EQ(logins(), "13900000009=tok9");
  EXPECT_EQ(tags(), QStringList({kTag}));
  EXPECT_FALSE(loading());
  // The session was cleared before the request.
  EXPECT_EQ(user().state().token, "");
  EXPECT_FALSE(user().state().isLoggedIn());
}

TEST_F(SecondVerifyTest, SuccessCompletesTheLoginAndLeavesTheWeakPasswordNotice) {
  open({.rememberMe = true,
        .loginList = entries({{"13800000001", "old-tok"}, {"13900000009", "tok9"}}),
        .autoLogin = true});
  // The weak password flag in this answer is what leaves the confirmation dialog open at the end.
  answer("POST", "/api/loginEmailCheck", 200, {{"token", "tok-v"}, {"isWeakPwd", 1}});
  answer("GET", "/api/user/info", 200, userRecord("13800000001"));
  // Kind 1 also changes where the code is submitted: loginEmailCheck here, newDevice/smsLogin for
  // the phone channel.
  SecondVerifyTarget target{.isCheckEmail = 1,
                            .mobile = "13800000001",
                            .email = "a@b.cn",
                            .password = QStringLiteral("Pass@word1")};
  AccountSecondVerify* form = openVerification(target);
  verify(form);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(received(),
            std::vector<std::string>({"POST /api/loginEmailCheck?mobile=13800000001&code=123456",
                                      "GET /api/user/info"}));
  // The user request already carries the new token, so the token has to be in the session before
  // that request goes out.
  EXPECT_EQ(authorizationOf("/api/user/info"), "tok-v");
  EXPECT_EQ(tags(), QStringList({WeakPasswordConfirmationDialog::tag}));
  EXPECT_TRUE(user().state().isLoggedIn());
  // The verified number was first in the list and is now last: its old entry was removed and the
  // new one appended, not overwritten in place.
  EXPECT_EQ(logins(), "13900000009=tok9,13800000001=tok-v");
  EXPECT_EQ(passwords(), "13800000001=Pass@word1");
  EXPECT_EQ(calls().last(), "startActivityTask");
  EXPECT_FALSE(loading());
}

TEST_F(SecondVerifyTest, PasswordIsRememberedBeforeTheUserRecordIsFetched) {
  // Seeds an old password for the same account, so that its replacement can be told from an entry
  // that was there before.
  open({.rememberMe = true,
        .loginList = entries({{"13800000001", "old-tok"}}),
        .autoLogin = true,
        .rememberList = entries({{"13800000001", "Old@pass1"}})});
  answer("POST", "/api/newDevice/smsLogin", 200, {{"token", "tok-v"}});
  // Stops the login half way: the code is accepted and a token issued, but the user record is
  // refused.
  answer("GET", "/api/user/info", 1001, nullptr, "查询用户失败");
  verify(openVerification(bySms()));
  EXPECT_EQ(toast(), "查询用户失败");
  EXPECT_EQ(passwords(), "13800000001=Pass@word1");
  // The old login entry is already gone and the new one is not written, because that waits for the
  // user record. The session holds tok-v and still does not count as logged in, so a token alone
  // is not enough.
  EXPECT_EQ(logins(), "");
  EXPECT_EQ(user().state().token, "tok-v");
  EXPECT_FALSE(user().state().isLoggedIn());
  EXPECT_EQ(tags(), QStringList({kTag}));
  advance(3s);  // the toast goes

  // Without a password, remembering forgets the account's password.
  answer("GET", "/api/user/info", 200, userRecord("13800000001"));
  SecondVerifyTarget noPassword = bySms();
  noPassword.password.reset();
  // The refused form is still open under the same tag and has to go before another is opened.
  dialog<AccountSecondVerify>(kTag)->findChild<VarnoCloseButton*>()->tapped();
  settle();
  verify(openVerification(noPassword));
  EXPECT_EQ(passwords(), "");
  EXPECT_TRUE(user().state().isLoggedIn());
}

TEST_F(SecondVerifyTest, SessionFormFollowsTheSessionsRecord) {
  open({}, QStringLiteral("13800000001"));
  ProviderContainer* owner = &container();
  // The dialog shown is an AccountCorrelationDialog. What comes back is the verification form
  // inside it, which was given no target and reads the session instead.
  auto* form = show<AccountSecondVerify>(
      [owner] { return new AccountCorrelationDialog(*owner, AccountFunctionType::secondVerify); },
      kTag);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->target().mobile, "13800000001");
  EXPECT_EQ(form->target().kind(), 0);
  // The form stays open during this update. Its kind goes from 0 to 1 and the address label
  // changes with it, and the spaces around the address are trimmed.
  user().updateUserData({{"isCheckEmail", 1}, {"email", " u@mail.cn "}});
  EXPECT_EQ(form->target().kind(), 1);
  EXPECT_EQ(form->target().email, "u@mail.cn");
  EXPECT_EQ(child<account_widgets::ElidedLabel>(form, "address")->text(), "u@mail.cn");
  // The session's record supplies no password, so this form has none to remember.
  EXPECT_EQ(form->target().password, std::nullopt);
}

}  // namespace
