// The service goes away in the middle of a login and of a device sync, and comes back: the
// screen shows the failure, nothing is half-written (no session, no remembered token, the
// device tables as the last sync left them, an intact "cache.dll"), and the next try works.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>

#include "account_fixture.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "database/app_database.h"
#include "figures.h"
#include "generations.h"
#include "outage_proxy.h"
#include "provider/login_dialog.h"
#include "screen/user/account/account_login.h"

namespace {

using namespace account_test;
using fault_test::OutageProxy;
using namespace std::chrono_literals;
namespace gens = fault_generations;

const QString kLogin = QStringLiteral("loginDialog");
const QString kConnectionFailure = QStringLiteral("连接异常");

class LoginOutage : public account_test::AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    proxy.emplace(static_cast<std::uint16_t>(service.port()));
    Global::apiBase = QString::fromStdString(proxy->baseUrl());
  }

  // Presses "登录" and waits until the dialog has gone or the flow has reported.
  void login(AccountLogin* form) {
    press(form, QStringLiteral("login"),
          [] { return !tags().contains(kLogin) || !toast().isEmpty(); });
    settle();
  }

  std::optional<OutageProxy> proxy;
};

TEST_F(LoginOutage, ServiceGoneDuringTheLoginShowsTheFailureAndTheNextLoginWorks) {
  fault_test::Figures figures{"service stops during a login", 0, 0, 0, "remembered accounts"};
  const SharedTextMap remembered = entries({{"13800000001", "Pass@word1"}});
  open({.rememberMe = true, .rememberList = remembered});
  service.reply("POST", "/api/login/v2",
                fake_service::Reply::envelope(200, {{"token", "tok-after"}, {"isWeakPwd", 0}}));
  service.reply("GET", "/api/user/info",
                fake_service::Reply::envelope(200, userRecord("13800000001")));
  login_dialog::show();
  settle();
  auto* form = dialog<AccountLogin>(kLogin);
  ASSERT_NE(form, nullptr);
  tap(child<VarnoCheckbox>(form, QStringLiteral("agreement")));

  proxy->cutOn("/api/login/v2");
  ++figures.injected;
  login(form);
  EXPECT_EQ(proxy->outages(), 1);
  EXPECT_EQ(toast(), kConnectionFailure);
  EXPECT_TRUE(tags().contains(kLogin)) << "the login dialog stays for another try";
  EXPECT_FALSE(loading());
  EXPECT_FALSE(user().state().isLoggedIn());
  EXPECT_EQ(logins(), "") << "no token was remembered";
  EXPECT_EQ(textMap(folder.onDisk()->loginList()), "");
  // Lost: the remembered accounts the failed login took from the settings on disk.
  const SharedTextMap kept = folder.onDisk()->rememberList();
  for (const auto& [mobile, password] : remembered->entries()) {
    const std::optional<QString>* found = kept ? kept->find(mobile) : nullptr;
    figures.lost += found == nullptr || *found != password;
  }
  const bool clean =
      toast() == kConnectionFailure && !user().state().isLoggedIn() && logins().isEmpty();

  proxy->restore();
  advance(10s);  // the toast's time passes
  settle();
  login(form);
  EXPECT_FALSE(tags().contains(kLogin));
  EXPECT_TRUE(user().state().isLoggedIn());
  EXPECT_EQ(user().state().token, "tok-after");
  // The failed login was told, nothing of it was kept, and the next login works.
  if (clean && user().state().isLoggedIn()) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

// The device tables against a service behind the relay, with the notice host of the window.
class SyncOutage : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    database.emplace(dir.filePath("cache.dll"));
    service.start();
    proxy.emplace(static_cast<std::uint16_t>(service.port()));
    Global::apiBase = QString::fromStdString(proxy->baseUrl());
    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    OverlayHost::instance().install(host.get());
  }
  void TearDown() override {
    OverlayHost::instance().install(nullptr);
    Global::apiBase.clear();
  }

  void serve(int gen) {
    service.reply("GET", "/api/mobileGroup/list",
                  fake_service::Reply::envelope(200, gens::groups(gen)));
    service.reply("GET", "/api/userProduct/rewShiftList",
                  fake_service::Reply::envelope(200, gens::devices(gen)));
  }
  void sync() { test_support::runTask(database->syncDevicesData(std::nullopt, true)); }
  QStringList rows(const char* table) {
    const SqlResult result = test_support::runTask(database->select(SqlQuery{
        QStringLiteral("SELECT id || ':' || name FROM %1 ORDER BY id").arg(table), {}, {}}));
    QStringList list;
    for (const SqlRow& row : result) list.append(std::get<QString>(row.values().at(0)));
    return list;
  }
  QString integrity() {
    const SqlResult result =
        test_support::runTask(database->select(SqlQuery{"PRAGMA integrity_check", {}, {}}));
    return std::get<QString>(result.at(0).values().at(0));
  }
  static QString notice() {
    auto* shown = qobject_cast<VarnoNotifyWidget*>(OverlayHost::instance().noticeContent());
    return shown ? shown->message() : QString();
  }

  test_support::TempAppDir app;
  fake_service::FakeService service;
  std::optional<OutageProxy> proxy;
  std::unique_ptr<QWidget> host;
  QTemporaryDir dir;
  std::optional<AppDatabase> database;
};

TEST_F(SyncOutage, ServiceGoneDuringASyncLeavesTheLastRowsAndTheNextSyncWorks) {
  fault_test::Figures figures{"service stops during a device sync", 0, 0, 0, "rows"};
  serve(1);
  sync();
  ASSERT_EQ(rows("devices"), gens::deviceRows(1));

  // The group list arrives, the device list's request meets a vanished service.
  serve(2);
  proxy->cutOn("/api/userProduct/rewShiftList");
  ++figures.injected;
  sync();
  EXPECT_EQ(proxy->outages(), 1);
  EXPECT_EQ(notice(), QStringLiteral("获取云机数据失败"));
  EXPECT_EQ(rows("device_groups"), gens::groupRows(1)) << "nothing of the half-answered sync";
  EXPECT_EQ(rows("devices"), gens::deviceRows(1));
  EXPECT_EQ(integrity(), "ok");
  const bool clean = rows("devices") == gens::deviceRows(1) &&
                     rows("device_groups") == gens::groupRows(1) && integrity() == "ok";
  // Lost: rows of the last whole sync that a reader no longer finds as they were.
  const QStringList groupsAfter = rows("device_groups"), devicesAfter = rows("devices");
  for (const QString& row : gens::groupRows(1)) figures.lost += !groupsAfter.contains(row);
  for (const QString& row : gens::deviceRows(1)) figures.lost += !devicesAfter.contains(row);

  // Reopened from the file: what another start would find.
  database.reset();
  EXPECT_FALSE(QFile::exists(dir.filePath("cache.dll-journal")));
  database.emplace(dir.filePath("cache.dll"));
  EXPECT_EQ(rows("devices"), gens::deviceRows(1));

  proxy->restore();
  sync();
  EXPECT_EQ(rows("device_groups"), gens::groupRows(2));
  EXPECT_EQ(rows("devices"), gens::deviceRows(2));
  // The failed sync was told, the last rows kept, and the next sync works.
  if (clean && rows("devices") == gens::deviceRows(2)) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

}  // namespace
