// The automatic login after the home frame's first frame, against the loopback service: no
// remembered login, a valid token (the session filled and the devices synced into
// "cache.dll"), an expired session (401), a session the service ended (a 401 or a 113 with a
// data map, its own answer or another call's), a refusal (500) and an unreachable service.
#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <optional>

#include "commons/network/http/call_session.h"
#include "commons/network/http/http.h"
#include "commons/network/http/session_end_actions.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "database/app_database.h"
#include "database_file.h"
#include "fake_service.h"
#include "gate.h"
#include "provider/home_page.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "screen/home_auto_login.h"
#include "session_fakes.h"
#include "settings_fixture.h"
#include "shell/session_end_install.h"
#include "shell/session_overlays.h"
#include "shell_fakes.h"

namespace {

using fake_service::Reply;

const QString kAccount = QStringLiteral("13800000002");

// Adds each toast to `log` as it shows ("toast <text>").
class ToastLog : public QObject {
 public:
  explicit ToastLog(QStringList& log) : _log(log) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~ToastLog() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (const auto* toast = qobject_cast<const VarnoToastWidget*>(watched)) {
      _log << "toast " + toast->message();
    }
    return false;
  }

 private:
  QStringList& _log;
};

class AutoLogin : public testing::Test {
 protected:
  void SetUp() override {
    QDir(folder.app.path()).mkpath(QStringLiteral("logs"));
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    folder.openWith(
        {.rememberMe = true,
         .loginList = std::make_shared<TextMap>(TextMap{
             {QStringLiteral("13800000001"), QStringLiteral("old")}, {kAccount, "tok-2"}})});
    shell_test::installRecordingNeighbours(container, calls);
    container.overrideWith<UserSessionServices>(
        [this](ProviderContainer&) { return std::make_unique<fakes::SessionServicesLog>(calls); });
    container.read<GlobalDataNotifier>();  // the request headers read the session through it
    container.read<HomePageNotifier>().pageController().attach(&pageView);
    for (int i = 0; i < 5; ++i) pageView.addWidget(new QWidget());
    host.resize(800, 600);
    host.show();
    OverlayHost::instance().install(&host);
  }
  void TearDown() override {
    OverlayHost::instance().install(nullptr);
    Global::apiBase.clear();
    Global::closeDatabase();
  }

  void run() { test_support::runTask(autoLogin(&container, nullptr)); }

  std::optional<QString> storedToken() const {
    const SettingValue token = Global::getPersistentData(QStringLiteral("userToken"), kAccount);
    const QString* text = token.get<QString>();
    return text ? std::optional<QString>(*text) : std::nullopt;
  }
  UserDataNotifier& session() { return container.read<UserDataNotifier>(); }
  void answerUserInfo(Reply reply) {
    reply.headers.emplace_back("Connection", "close");
    service.reply("GET", "/api/user/info", std::move(reply));
  }

  fixtures::SettingsFolder folder;
  fake_service::FakeService service;
  QStringList calls;
  QStringList dialogs;
  fakes::DialogLog dialogLog{dialogs};
  QWidget host;
  QStackedWidget pageView;
  ProviderContainer container;
};

TEST_F(AutoLogin, WithoutARememberedLoginOpensTheLoginDialogWithoutAnOverlay) {
  for (const auto& logins :
       {TextMap{}, TextMap{{kAccount, std::nullopt}}, TextMap{{kAccount, ""}}}) {
    dialogs.clear();
    Global::setPersistentData(QStringLiteral("loginList"), std::make_shared<TextMap>(logins));
    run();
    EXPECT_EQ(dialogs, QStringList({"show loginDialog"})) << logins.size();
  }
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(AutoLogin, AnAcceptedTokenFillsTheSessionAndSyncsTheDevices) {
  answerUserInfo(Reply::envelope(200, {{"mobile", kAccount.toStdString()}, {"userNick", "小王"}}));
  service.reply("GET", "/api/mobileGroup/list",
                Reply::envelope(200, Json::array({{{"id", "1"},
                                                   {"name", "默认分组"},
                                                   {"supplierCode", "lumoyun"},
                                                   {"isDefault", 1}}})));
  service.reply(
      "GET", "/api/userProduct/rewShiftList",
      Reply::envelope(
          200, Json::array({{{"id", "101"}, {"groupId", "1"}, {"supplierCode", "lumoyun"}},
                            {{"id", "102"}, {"groupId", "1"}, {"supplierCode", "lumoyun"}}})));
  run();

  EXPECT_TRUE(session().state().isLoggedIn());
  EXPECT_EQ(session().state().token, "tok-2");  // the most recent login's
  EXPECT_EQ(session().state().mobile(), kAccount);
  const auto requests = service.requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/user/info");
  EXPECT_EQ(requests[0].header("Authorization"), "tok-2");
  EXPECT_EQ(database_file::queryInt(folder.app.file("cache.dll"), "SELECT COUNT(*) FROM devices"),
            2);
  EXPECT_EQ(
      database_file::queryInt(folder.app.file("cache.dll"), "SELECT COUNT(*) FROM device_groups"),
      1);
  EXPECT_EQ(dialogs,
            QStringList({"showLoading 正在自动登录...", "showLoading 自动登录更新用户数据...",
                         "showLoading 同步云机数据...", "closeLoading", "closeLoading"}));
  // The session is cleared first, then the sync runs to its end, then the promotion task.
  EXPECT_LT(calls.indexOf("clearSelectedDeviceCloudIds done"), calls.indexOf("SwitchUser "));
  const qsizetype synced = calls.indexOf("syncDevicesData done");
  ASSERT_GE(synced, 0);
  EXPECT_GT(calls.indexOf("startTask activity"), synced);
  EXPECT_EQ(storedToken(), "tok-2");
}

TEST_F(AutoLogin, AnExpiredSessionKeepsTheTokenAndAsksToLogInAgain) {
  answerUserInfo(Reply::envelope(401, nullptr, "token expired"));
  run();
  EXPECT_EQ(shell_test::shownToast(), "会话已过期，请重新登录");
  EXPECT_EQ(dialogs,
            QStringList({"showLoading 正在自动登录...", "showLoading 自动登录更新用户数据...",
                         "closeLoading", "show loginDialog"}));
  EXPECT_EQ(storedToken(), "tok-2");
  EXPECT_FALSE(session().state().isLoggedIn());
  EXPECT_FALSE(calls.contains("startTask activity"));
}

// The service ends the session of the remembered token. When the user-record request's own
// answer ends it, the forced logout runs and its notice shows above the login dialog it opened
// (no second one); then the automatic login tells what its request came to, after the session's
// end (which drops the toasts shown before it): an expired session keeps the token, a ban (113)
// forgets it and shows the answer's msg. When another call of that session ends it first, the
// user-record answer comes late and belongs to nobody: whatever it says, the automatic login
// says nothing of its own and leaves the token as it is.
TEST_F(AutoLogin, ASessionEndedByTheServiceShowsItsNoticeThenOnlyTheLoginsOwnFailure) {
  const Json offline{{"outType", 1}, {"clientType", 5}, {"deviceName", "另一台电脑"}};
  const Json banned{{"remark", "违规"}, {"createTime", "2023-01-02 03:04:05"}};
  const QStringList endOfSession{"showLoading 正在自动登录...",
                                 "showLoading 自动登录更新用户数据...",
                                 "showLoading 正在清理数据...", "closeLoading", "show loginDialog"};
  const struct {
    const char* name;
    Reply userRecord;                // the answer to the automatic login's user-record request
    std::optional<Reply> otherCall;  // another call of the session, answered while it is held
    QStringList after;               // the dialogs and toasts after the session's end
    QString toast;                   // the toast shown last
    std::optional<QString> token;    // the stored token afterwards
  } cases[] = {
      {"its own answer, a 401 with a data map",
       Reply::envelope(401, offline, "登录已失效"),
       std::nullopt,
       {"show OfflineConfirmationDialog", "closeLoading", "toast 会话已过期，请重新登录"},
       "会话已过期，请重新登录",
       "tok-2"},
      {"its own answer, a 113 with a data map",
       Reply::envelope(113, banned, "账号已被封禁"),
       std::nullopt,
       {"show BanConfirmationDialog", "toast 账号已被封禁", "closeLoading"},
       "账号已被封禁",
       std::nullopt},
      {"another call's 401 with a data map, then its own refusal late",
       Reply::envelope(500, nullptr, "服务繁忙"),
       Reply::envelope(401, offline, "登录已失效"),
       {"show OfflineConfirmationDialog", "closeLoading"},
       "",
       "tok-2"},
      {"another call's 401 with a data map, then its own user record late",
       Reply::envelope(200, {{"mobile", kAccount.toStdString()}}),
       Reply::envelope(401, offline, "登录已失效"),
       {"show OfflineConfirmationDialog", "closeLoading"},
       "",
       "tok-2"},
  };
  installSessionEndActions();
  const auto noActions = qScopeGuard([] { SessionEndActions::install({}); });
  const Subscription tied = tieOverlaysToSession(session());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    calls.clear();
    service.clearRequests();
    Global::setPersistentData(
        QStringLiteral("userToken"),
        SettingValue::map({{"user", kAccount}, {"token", QStringLiteral("tok-2")}}));
    OverlayHost::instance().install(nullptr);  // the earlier row's overlays go
    OverlayHost::instance().install(&host);
    ToastLog toasts(dialogs);
    // The user-record answer waits until the test lets it go.
    const auto held = std::make_shared<test_support::Gate>();
    const auto letGo = qScopeGuard([held] { held->release(); });
    Reply record = c.userRecord;
    record.headers.emplace_back("Connection", "close");
    service.route("GET", "/api/user/info", [held, record](const auto&) {
      held->wait();
      return record;
    });
    if (c.otherCall) service.reply("GET", "/api/other", *c.otherCall);
    auto login = autoLogin(&container, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->arrived() == 1; }, 30000));
    if (c.otherCall) {
      bool ended = false;
      try {
        test_support::runTask(HttpUtils::get(apiUrl(QStringLiteral("/api/other"))));
      } catch (const CallOfEndedSession&) {
        ended = true;
      }
      ASSERT_TRUE(ended) << "the other call did not end the session";
      EXPECT_EQ(service.requests().back().header("Authorization"), "tok-2");  // the same session
    }
    held->release();
    test_support::runTask(std::move(login));
    EXPECT_EQ(dialogs, endOfSession + c.after);
    EXPECT_EQ(shell_test::shownToast(), c.toast);
    EXPECT_EQ(storedToken(), c.token);
    EXPECT_FALSE(session().state().isLoggedIn());
    EXPECT_FALSE(calls.contains("startTask activity"));
  }
}

TEST_F(AutoLogin, ARefusalOrAnUnreachableServiceForgetsTheTokenAndShowsWhy) {
  answerUserInfo(Reply::envelope(500, nullptr, "服务繁忙"));
  run();
  EXPECT_EQ(shell_test::shownToast(), "服务繁忙");
  EXPECT_EQ(storedToken(), std::nullopt);
  EXPECT_EQ(Global::getPersistentData(QStringLiteral("userToken")),
            SettingValue(QStringLiteral("old")));  // the other account's login stays
  EXPECT_EQ(dialogs.last(), "closeLoading");
  EXPECT_FALSE(calls.contains("syncDevicesData withDetail=true"));

  // The next start finds no token for this account.
  Global::setPersistentData(QStringLiteral("userToken"),
                            SettingValue::map({{"user", kAccount}, {"token", "tok-3"}}));
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  Global::apiBase = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  OverlayHost::instance().install(nullptr);  // the earlier toast goes
  OverlayHost::instance().install(&host);
  run();
  EXPECT_EQ(storedToken(), std::nullopt);
  EXPECT_EQ(shell_test::shownToast(), "连接异常");
  EXPECT_EQ(dialogs.last(), "closeLoading");
}

}  // namespace
