// The two login notices built here: the weak-password warning with its per-account
// "不再提示", and the agreement notice's results.
#include "account_fixture.h"
#include "commons/methods.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "screen/dialog/confirmation/login_agreement_confirmation_dialog.h"
#include "screen/dialog/confirmation/weak_password_confirmation_dialog.h"

namespace {

using namespace account_test;

// showAndKeep() opens a dialog and hands back a slot for its result. An empty slot means the
// dialog is still open; a filled one holding an invalid QVariant means it closed without an
// answer.
class LoginNoticesTest : public AccountTest {
 protected:
  // Shows a dialog and keeps the result it closes with.
  std::shared_ptr<std::optional<QVariant>> showAndKeep(std::function<QWidget*()> builder,
                                                       const QString& tag) {
    // Shared with the coroutine below, which writes to it after this method has returned, even
    // when the caller has dropped its own copy.
    auto result = std::make_shared<std::optional<QVariant>>();
    // The lambda captures nothing and takes both values as parameters. Parameters live in the
    // coroutine's frame, while captures would be gone with the lambda when this method returns.
    auto keep = [](QCoro::Task<QVariant> task,
                   std::shared_ptr<std::optional<QVariant>> out) -> QCoro::Task<> {
      *out = co_await std::move(task);
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    keep(VarnoDialog::show(std::move(builder), tag), result);
    settle();
    return result;
  }
};

TEST_F(LoginNoticesTest, WeakPasswordDoNotRemindIsStoredOnlyByConfirm) {
  // The list starts with another account, which shows that confirming adds to it and does not
  // replace it.
  open({.noWeakPasswordList = std::make_shared<QStringList>(QStringList{"13900000002"})});
  const QString tag = WeakPasswordConfirmationDialog::tag;
  ProviderContainer* owner = &container();
  const auto build = [owner](const char* account) {
    return [owner, account] { return new WeakPasswordConfirmationDialog(*owner, account); };
  };

  // Ticked, then closed with the close button: nothing stored.
  showAndKeep(build("13800000001"), tag);
  auto* notice = dialog<WeakPasswordConfirmationDialog>(tag);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(child<QLabel>(notice, "message")->text(),
            "检测到您账号的登录密码过于简单，可能存在安全风险，请立即下线修改密码再次登录。");
  tap(child<VarnoCheckbox>(notice, "doNotRemind"));
  // The tick has registered, so the unchanged list below is due to the way the notice was closed.
  EXPECT_TRUE(notice->doNotRemind());
  notice->closeButton()->tapped();
  settle();
  EXPECT_TRUE(tags().isEmpty());
  EXPECT_EQ(*folder.record()->noWeakPasswordList(), QStringList({"13900000002"}));

  // Confirmed without the tick: nothing stored. With it: the account, once.
  for (bool tick : {false, true, true}) {
    showAndKeep(build("13800000001"), tag);
    // Each round builds a new dialog, so the pointer from the round before must not be reused.
    notice = dialog<WeakPasswordConfirmationDialog>(tag);
    if (tick) tap(child<VarnoCheckbox>(notice, "doNotRemind"));
    button(notice, "confirm")->click();
    settle();
    EXPECT_TRUE(tags().isEmpty());
  }
  EXPECT_EQ(*folder.record()->noWeakPasswordList(), QStringList({"13900000002", "13800000001"}));
  // The record in memory and the one written to disk must agree.
  EXPECT_EQ(*folder.onDisk()->noWeakPasswordList(), *folder.record()->noWeakPasswordList());
}

TEST_F(LoginNoticesTest, AgreementAnswersTrueOnlyWhenAccepted) {
  open();
  const QString tag = LoginAgreementConfirmationDialog::tag;
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    QVariant result;
  };
  // Cancelling and closing both give an invalid QVariant, not false, so a caller has to tell
  // "true" from "no answer".
  const Case cases[] = {
      {"agree", [](QWidget* d) { button(d, "agree")->click(); }, QVariant(true)},
      {"cancel", [](QWidget* d) { button(d, "cancel")->click(); }, QVariant()},
      {"close", [](QWidget* d) { d->findChild<VarnoCloseButton*>()->tapped(); }, QVariant()},
  };
  for (const Case& c : cases) {
    auto result = showAndKeep([] { return new LoginAgreementConfirmationDialog(); }, tag);
    auto* agreement = dialog<LoginAgreementConfirmationDialog>(tag);
    ASSERT_NE(agreement, nullptr) << c.name;
    EXPECT_EQ(agreement->options().title, "用户协议和隐私政策");
    c.act(agreement);
    settle();
    // Checked first because the next line reads through the optional: the first star is the shared
    // pointer, the second the result.
    ASSERT_TRUE(result->has_value()) << c.name;
    EXPECT_EQ(**result, c.result) << c.name;
    EXPECT_TRUE(tags().isEmpty()) << c.name;
  }

  // Its links open the two pages of the mobile web site.
  Global::mobileWebUrl = QStringLiteral("https://m.example.test");
  QStringList opened;
  // The opener refers to the local list `opened`, so the previous one must be put back before the
  // test ends.
  auto previous = methods::setUrlOpener([&opened](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  showAndKeep([] { return new LoginAgreementConfirmationDialog(); }, tag);
  auto* message = child<QLabel>(dialog<QWidget>(tag), "message");
  // Emitting the signal stands in for a click on the link. The link's name is not an address; the
  // dialog turns it into a page below mobileWebUrl.
  emit message->linkActivated("agreement");
  emit message->linkActivated("privacy");
  settle();
  EXPECT_EQ(opened, QStringList({"https://m.example.test/vipagreement.html",
                                 "https://m.example.test/privacy.html"}));
  methods::setUrlOpener(previous);
  // This is global state, which later tests in the same process would otherwise inherit.
  Global::mobileWebUrl.clear();
}

}  // namespace
