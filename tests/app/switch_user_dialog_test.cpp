// The switch-user dialog: which remembered accounts it offers, a switch by stored token with the
// new order of the remembered logins, a refused token, a session the service ended, and the add
// row.
#include "screen/dialog/switch_user_dialog.h"
#include <QScopeGuard>
#include <memory>
#include <optional>
#include "account_fixture.h"
#include "gate.h"

#include "commons/network/http/call_session.h"
#include "commons/network/http/http.h"
#include "commons/network/http/session_end_actions.h"
#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/dialog/confirmation/ban_confirmation_dialog.h"
#include "screen/dialog/confirmation/offline_confirmation_dialog.h"
#include "screen/user/account/account_login.h"
#include "shell/session_end_install.h"
#include "shell/session_overlays.h"

namespace {

using namespace account_test;

const QString kTag = QString::fromLatin1(SwitchUserDialog::tag);
const QString kNotice = QString::fromLatin1(OfflineConfirmationDialog::tag);
const QString kBanNotice = QString::fromLatin1(BanConfirmationDialog::tag);

// The offline and ban notices and the toasts, in the order they show.
class ShownOrder : public QObject {
 public:
  ShownOrder() { QCoreApplication::instance()->installEventFilter(this); }
  ~ShownOrder() override { QCoreApplication::instance()->removeEventFilter(this); }
  QStringList shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (const auto* toast = qobject_cast<const VarnoToastWidget*>(watched)) {
      shown << "toast " + toast->message();
    } else if (qobject_cast<const OfflineConfirmationDialog*>(watched) != nullptr) {
      shown << kNotice;
    } else if (qobject_cast<const BanConfirmationDialog*>(watched) != nullptr) {
      shown << kBanNotice;
    }
    return false;
  }
};

class SwitchUserTest : public AccountTest {
 protected:
  SwitchUserDialog* openSwitch() {
    ProviderContainer* owner = &container();
    auto* shown = show<SwitchUserDialog>([owner] { return new SwitchUserDialog(*owner); }, kTag);
    settle();
    return shown;
  }
  // The rows in order: "add" for the add row, else the account.
  static QStringList rows(SwitchUserDialog* dialog) {
    QStringList names;
    for (auto* row : dialog->findChildren<TappableWidget*>()) {
      if (!row->isVisibleTo(dialog)) continue;
      if (qobject_cast<AddUserItem*>(row)) names << "add";
      if (auto* item = qobject_cast<SwitchUserItem*>(row)) names << item->account();
    }
    return names;
  }
  void switchTo(SwitchUserDialog* dialog, const QString& account) {
    tap(dialog->findChild<SwitchUserItem*>(account));
    waitUntil([] { return !tags().contains(kTag) || !toast().isEmpty(); });
    settle();
  }
};

TEST_F(SwitchUserTest, NewestLoginIsNotOffered) {
  struct Case {
    const char* name;
    SharedTextMap logins;
    QStringList rows;
  };
  const Case cases[] = {
      {"none", entries({}), {"add"}},
      {"one", entries({{"13800000001", "tok-a"}}), {"add"}},
      {"three",
       entries({{"13800000001", "tok-a"}, {"13800000002", "tok-b"}, {"13800000003", "tok-c"}}),
       {"add", "13800000002", "13800000001"}},
  };
  for (const Case& c : cases) {
    open({.loginList = c.logins}, QStringLiteral("13800000003"));
    EXPECT_EQ(rows(openSwitch()), c.rows) << c.name;
    reset();
  }
}

TEST_F(SwitchUserTest, SwitchLogsInWithTheStoredTokenAndMakesItTheNewest) {
  open({.loginList =
            entries({{"13800000001", "tok-a"}, {"13800000002", "tok-b"}, {"13800000003", "tok-c"}}),
        .autoLogin = false},
       QStringLiteral("13800000003"));
  answer("GET", "/api/user/info", 200, userRecord("13800000001"));
  SwitchUserDialog* dialog = openSwitch();
  device_expire_confirmation_dialog::setObserver([this](QWidget*) { calls() << "expiryCheck"; });
  const auto noObserver = qScopeGuard([] { device_expire_confirmation_dialog::setObserver({}); });
  switchTo(dialog, "13800000001");
  EXPECT_EQ(received(), std::vector<std::string>({"GET /api/user/info"}));
  EXPECT_EQ(authorizationOf("/api/user/info"), "tok-a");
  EXPECT_EQ(toast(), "更新用户数据成功");
  EXPECT_TRUE(tags().isEmpty());
  EXPECT_FALSE(loading());
  EXPECT_TRUE(user().state().isLoggedIn());
  EXPECT_EQ(user().state().mobile(), "13800000001");
  // Remembered whatever "autoLogin" says: the order is now B, C, A.
  EXPECT_EQ(logins(), "13800000002=tok-b,13800000003=tok-c,13800000001=tok-a");
  const QStringList& log = calls();
  EXPECT_LT(log.indexOf("clearSelectedDeviceCloudIds done"), log.indexOf("SwitchUser "));
  EXPECT_TRUE(log.contains("syncDevicesData done"));
  // The expiry check runs once, after the devices were synced.
  EXPECT_EQ(log.count("expiryCheck"), 1);
  EXPECT_LT(log.indexOf("syncDevicesData done"), log.indexOf("expiryCheck"));
  EXPECT_FALSE(log.contains("startActivityTask"));  // no task of its own
  EXPECT_EQ(rows(openSwitch()), QStringList({"add", "13800000003", "13800000002"}));
}

TEST_F(SwitchUserTest, RefusedTokenRemovesTheAccount) {
  open({.loginList = entries(
            {{"13800000001", "tok-a"}, {"13800000002", "tok-b"}, {"13800000003", "tok-c"}})},
       QStringLiteral("13800000003"));
  answer("GET", "/api/user/info", 1004, nullptr, "token失效");
  SwitchUserDialog* dialog = openSwitch();
  switchTo(dialog, "13800000002");
  EXPECT_EQ(toast(), "获取用户信息失败: token失效");
  EXPECT_EQ(toastIcon(), "assets/svg/toast_failure.svg");
  EXPECT_EQ(tags(), QStringList({kTag}));
  EXPECT_EQ(logins(), "13800000001=tok-a,13800000003=tok-c");
  EXPECT_EQ(rows(dialog), QStringList({"add", "13800000001"}));  // the list follows at once
  EXPECT_EQ(user().state().token, "tok-b");
  EXPECT_FALSE(user().state().isLoggedIn());
  EXPECT_FALSE(loading());
}

// The service ends the session of the switched-to account. When the user-record request's own
// answer ends it (a 401 or a 113 with a data map), the forced logout runs and its notice shows
// above the login dialog it opened; then the switch tells its own failure, after the session's
// end (which drops the toasts shown before it). When another call of that session ends it first,
// the user-record answer comes late and belongs to nobody: whatever it says, the switch says
// nothing of its own. The account leaves the list either way, as its token opens nothing any more.
TEST_F(SwitchUserTest, ASessionEndedByTheServiceShowsItsNoticeThenOnlyTheSwitchsOwnFailure) {
  const Json offline{{"outType", 1}, {"clientType", 5}, {"deviceName", "另一台电脑"}};
  const Json banned{{"remark", "违规"}, {"createTime", "2023-01-02 03:04:05"}};
  const struct {
    const char* name;
    Reply userRecord;                // the answer to the switch's user-record request
    std::optional<Reply> otherCall;  // another call of the session, answered while it is held
    QString notice;
    const char* toast;  // the switch's own, after the notice; nullptr: none
  } cases[] = {
      {"its own answer, a 401 with a data map", Reply::envelope(401, offline, "登录已失效"),
       std::nullopt, kNotice, "获取用户信息失败: 登录已失效"},
      {"its own answer, a 113 with a data map", Reply::envelope(113, banned, "账号已被封禁"),
       std::nullopt, kBanNotice, "获取用户信息失败: 账号已被封禁"},
      {"another call's 401 with a data map, then its own refusal late",
       Reply::envelope(1004, nullptr, "token失效"), Reply::envelope(401, offline, "登录已失效"),
       kNotice, nullptr},
      {"another call's 401 with a data map, then its own user record late",
       Reply::envelope(200, userRecord("13800000002")), Reply::envelope(401, offline, "登录已失效"),
       kNotice, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open({.loginList = entries(
              {{"13800000001", "tok-a"}, {"13800000002", "tok-b"}, {"13800000003", "tok-c"}})},
         QStringLiteral("13800000003"));
    {  // what is tied to the session goes before reset() ends it
      installSessionEndActions();
      const auto noActions = qScopeGuard([] { SessionEndActions::install({}); });
      const Subscription tied = tieOverlaysToSession(user());
      ShownOrder order;
      // The user-record answer waits until the test lets it go.
      const auto held = std::make_shared<test_support::Gate>();
      const auto letGo = qScopeGuard([held] { held->release(); });
      service.route("GET", "/api/user/info", [held, reply = c.userRecord](const auto&) {
        held->wait();
        return reply;
      });
      if (c.otherCall) service.reply("GET", "/api/other", *c.otherCall);
      const QString before = logins();
      SwitchUserDialog* dialog = openSwitch();
      tap(dialog->findChild<SwitchUserItem*>("13800000002"));
      ASSERT_TRUE(waitUntil([&] { return held->arrived() == 1; }));
      if (c.otherCall) {
        bool ended = false;
        try {
          test_support::runTask(HttpUtils::get(apiUrl(QStringLiteral("/api/other"))));
        } catch (const CallOfEndedSession&) {
          ended = true;
        }
        ASSERT_TRUE(ended) << "the other call did not end the session";
        EXPECT_EQ(authorizationOf("/api/other"), "tok-b");  // a call of the same session
        ASSERT_EQ(order.shown, QStringList({c.notice}));
      }
      held->release();
      // The switch's last step with the list is the account's removal.
      EXPECT_TRUE(waitUntil([&] { return logins() != before; }));
      settle();
      QStringList shown{c.notice};
      if (c.toast != nullptr) shown << QStringLiteral("toast ") + c.toast;
      EXPECT_EQ(order.shown, shown);
      EXPECT_EQ(toast(), c.toast != nullptr ? QString(c.toast) : QString());
      EXPECT_EQ(tags(), QStringList({kTag, "loginDialog", c.notice}));  // the switch's stays
      EXPECT_EQ(logins(), "13800000001=tok-a,13800000003=tok-c");
      EXPECT_EQ(rows(dialog), QStringList({"add", "13800000001"}));
      EXPECT_FALSE(user().state().isLoggedIn());
      EXPECT_FALSE(loading());
      EXPECT_EQ(authorizationOf("/api/user/info"), "tok-b");
    }
    reset();
    service.clearRequests();
  }
}

TEST_F(SwitchUserTest, AddRowOpensTheLoginDialog) {
  open({.loginList = entries({{"13800000001", "tok-a"}})}, QStringLiteral("13800000001"));
  SwitchUserDialog* dialog = openSwitch();
  tap(dialog->findChild<AddUserItem*>());
  settle();
  EXPECT_EQ(tags(), QStringList({"loginDialog"}));
  ASSERT_NE(AccountTest::dialog<AccountLogin>("loginDialog"), nullptr);
  EXPECT_EQ(AccountTest::dialog<AccountLogin>("loginDialog")->loginType(), 1);
}

}  // namespace
