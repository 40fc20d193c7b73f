// The end of a session as the application installs it (AppSessionServices over the real device
// states, a real device database and the manager channel's fake runner): logging out, the forced
// logout and the clearing before a new login (switching user, changing the password) each show
// the cleaning overlay, clear the runner's previews and control windows and drop the tiles,
// ticks, connection entries, dialog-tree ticks and table rows of the account that left; a
// placing under way then brings none of its phones back.
// The runner is a fake that records the channel's calls: this test program hosts no runner
// process; the runner's own handling of "ClearPreviewers" is tested with the sessions.
#include <QGuiApplication>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTest>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "device_state_fixture.h"
#include "fake_clock.h"
#include "provider/app_session_services.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "screen/device/list/device_item.h"

namespace device_state_test {
namespace {

using namespace std::chrono_literals;

Json tokenItem(const char* upId, const char* cmNo) {
  return Json{{"upId", upId},
              {"cmNo", cmNo},
              {"resultInfo", {{"connectUrl", "host.example"}, {"connectToken", "secret"}}}};
}

// Places the phone; `done` is set once the placing has ended, whatever it did.
QCoro::Task<void> placeUntilDone(DeviceDataNotifier& data, Device device,
                                 std::shared_ptr<bool> done) {
  auto placing = data.selectDevices({std::move(device)}, true);
  co_await std::move(placing);
  *done = true;
}

// The calls after the last "ClearPreviewers" that name the method.
QStringList afterClearing(const QStringList& calls, const QString& method) {
  const qsizetype cleared = calls.lastIndexOf("ClearPreviewers ");
  QStringList found;
  for (qsizetype i = cleared + 1; i < calls.size(); ++i) {
    if (calls[i].startsWith(method + " ")) found << calls[i];
  }
  return found;
}

class SessionEnd : public DeviceStates {
 protected:
  void SetUp() override {
    DeviceStates::SetUp();
    folder.openWith({});
    providers.container.overrideWith<UserSessionServices>(
        [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
    // The home frame's page area, so that the switch to the device page completes.
    for (int i = 0; i < 5; ++i) pages.addWidget(new QWidget());
    providers.container.read<HomePageNotifier>().pageController().attach(&pages);
    login_dialog::setBuilder([] { return nullptr; });
  }
  void TearDown() override {
    login_dialog::setBuilder({});
    DeviceStates::TearDown();
  }

  // An account's phones in the control area with connection entries, one ticked, one with an
  // open control window, two ticked in the dialog tree of the renewal.
  void sessionInUse() {
    store({phone("1"), phone("2")});
    service.reply("POST", kBatchToken,
                  Reply::envelope(200, Json::array({tokenItem("1", "p1"), tokenItem("2", "p2")})));
    test_support::runTask(data().selectDevices({phone("1"), phone("2")}, true));
    test_support::runTask(manager().selectDevices({phone("2")}, true));
    manager().onControllerVisible("1", true);
    tree().setDeviceTreeType(DeviceTreeType::renewal);
    test_support::runTask(tree().selectDevices({phone("1"), phone("2")}, true));
    ASSERT_EQ(data().state().selectedDevices.size(), 2u);
    ASSERT_EQ(manager().state().tokensCacheMap.size(), 2u);
    ASSERT_EQ(manager().state().selectedDeviceCloudIds.toList(), QStringList({"p2"}));
    ASSERT_EQ(manager().state().appearedDeviceIds.toList(), QStringList({"1"}));
    ASSERT_EQ(tree().state().selectedDevices.size(), 2u);
    runnerCalls();
    dialogs.calls.clear();
  }

  // Phone "1" stored, and nothing asked of the service, sent to the runner or shown so far.
  void phoneOneAndNothingAsked() {
    store({phone("1")});
    service.clearRequests();
    runnerCalls();
    dialogs.calls.clear();
  }
  // Starts placing phone "1"; the flag answered is set once that placing has ended.
  std::shared_ptr<bool> placingUnderWay() {
    const auto done = std::make_shared<bool>(false);
    startDetached(placeUntilDone(data(), phone("1"), done));
    return done;
  }
  // Waits until the way out has cleared the runner's previews and the control area.
  void cleared() {
    ASSERT_TRUE(runnerSent("ClearPreviewers"));
    ASSERT_TRUE(bridge_test::eventually([&] {
      const qsizetype cleaning = dialogs.calls.indexOf("loading 正在清理缓存数据...");
      return cleaning >= 0 && dialogs.calls.indexOf("close", cleaning) > cleaning;
    }));
  }

  // The connection-data requests the service received since it last forgot them.
  std::size_t connectionRequests() const {
    std::size_t count = 0;
    for (const fake_service::RecordedRequest& request : service.requests()) {
      if (request.path == kBatchToken) ++count;
    }
    return count;
  }

  QStackedWidget pages;

 public:
  UserDataNotifier& session() { return providers.container.read<UserDataNotifier>(); }
};

// Every way a session ends. Switching user and changing the password clear the session the first
// way before a login.
struct WayOut {
  const char* name;
  std::function<void(SessionEnd&)> leave;
};
const WayOut kWaysOut[] = {
    {"switchUser", [](SessionEnd& t) { test_support::runTask(t.session().switchUser()); }},
    {"logoutAndClean", [](SessionEnd& t) { t.session().logoutAndClean(); }},
    {"forceLogout", [](SessionEnd& t) { test_support::runTask(Global::forceLogout()); }},
};

TEST_F(SessionEnd, EveryWayOutClearsTheRunnerAndDropsTheAccountsDevices) {
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    sessionInUse();
    way.leave(*this);

    // The logout's steps are not awaited: each is waited for by what it leaves behind.
    ASSERT_TRUE(bridge_test::eventually([&] {
      return manager().state().tokensCacheMap.empty() && data().state().selectedDevices.empty() &&
             dialogs.calls.contains("close");
    }));
    ASSERT_TRUE(bridge_test::eventually([&] {
      return test_support::runTask(Global::database().getDeviceList(DeviceListFilter{})).empty();
    }));
    EXPECT_TRUE(runnerCalls().contains("ClearPreviewers "));
    const qsizetype cleaning = dialogs.calls.indexOf("loading 正在清理缓存数据...");
    ASSERT_GE(cleaning, 0) << dialogs.calls.join(" | ").toStdString();
    EXPECT_GT(dialogs.calls.indexOf("close", cleaning), cleaning);
    EXPECT_TRUE(manager().state().selectedDeviceIds.isEmpty());
    EXPECT_TRUE(manager().state().selectedDeviceCloudIds.isEmpty());
    EXPECT_TRUE(manager().state().appearedDeviceIds.isEmpty());
    EXPECT_TRUE(tree().state().selectedDevices.empty());
    EXPECT_FALSE(session().state().isLoggedIn());
  }
}

// A placing under way when the session ends belongs to the session that left: its connection
// data, arriving afterwards, starts no preview, keeps no entry and places nothing; and a placing
// of the same phone after the end asks for its own data instead of waiting for the old one.
TEST_F(SessionEnd, APlacingUnderWayAtTheEndOfTheSessionLeavesNothingBehind) {
  const Json items = Json::array({tokenItem("1", "p1")});
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    {
      SCOPED_TRACE("the connection data arrives after the end");
      phoneOneAndNothingAsked();
      HeldConnectionData held(service, items);
      const auto done = placingUnderWay();
      ASSERT_TRUE(service.waitForRequests(1, 30s));
      way.leave(*this);
      cleared();
      held.release();
      ASSERT_TRUE(bridge_test::eventually([&] { return *done; }));
      const QStringList calls = runnerCalls();
      EXPECT_EQ(afterClearing(calls, "StartPreview"), QStringList())
          << calls.join('|').toStdString();
      EXPECT_TRUE(data().state().selectedDevices.empty());
      EXPECT_TRUE(manager().state().tokensCacheMap.empty());
    }
    {
      SCOPED_TRACE("the same phone is placed again after the end");
      phoneOneAndNothingAsked();
      HeldConnectionData held(service, items);
      const auto old = placingUnderWay();
      ASSERT_TRUE(service.waitForRequests(1, 30s));
      way.leave(*this);
      cleared();
      const auto later = placingUnderWay();
      ASSERT_TRUE(service.waitForRequests(2, 30s)) << "the later placing waits for the old one";
      held.release();
      ASSERT_TRUE(bridge_test::eventually([&] { return *old && *later; }));
      const QStringList calls = runnerCalls();
      EXPECT_EQ(afterClearing(calls, "StartPreview"), QStringList({"StartPreview 1"}))
          << calls.join('|').toStdString();
      ASSERT_EQ(data().state().selectedDevices.size(), 1u);
      EXPECT_EQ(manager().state().tokensCacheMap.size(), 1u);
      test_support::runTask(data().clean());
    }
  }
}

// A click on a phone's row waits out the double-click interval before it places the phone. A
// session (or control area) that ends in that interval takes the click with it: once the
// interval has passed, nothing is placed, nothing is asked of the service and the control area
// stays empty. The same click in a session that goes on places the phone (the last case).
TEST_F(SessionEnd, ARowClickPendingAtTheEndOfTheSessionPlacesNothingAndAsksNothing) {
  test_support::FakeClock clock;  // the interval passes when the case says so
  struct Case {
    std::string name;
    std::function<void()> leave;  // none: the session goes on
  };
  std::vector<Case> cases;
  for (const WayOut& way : kWaysOut)
    cases.push_back({way.name, [this, &way] { way.leave(*this); }});
  cases.push_back({"清理", [this] { test_support::runTask(data().cleanCaches()); }});
  cases.push_back({"the session goes on", nullptr});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.advance(1s);  // the half second in which a phone's row clicks act once is over
    test_support::runTask(Global::database().clearDevicesData());
    phoneOneAndNothingAsked();
    service.reply("POST", kBatchToken, Reply::envelope(200, Json::array({tokenItem("1", "p1")})));
    DevicesItem row(providers.container, phone("1"));
    row.resize(300, DevicesItem::rowHeight);
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 20));
    test_support::postedEventsHandled();
    if (c.leave) {
      c.leave();
      cleared();
    }
    clock.advance(
        std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    test_support::postedEventsHandled();
    // A click that acts has read the phone's row by now, and placing it has begun: its loading
    // box is up.
    databaseRoundTrip();
    if (!c.leave) {
      ASSERT_TRUE(bridge_test::eventually([&] {
        return data().state().selectedDevices.size() == 1;
      })) << "the click placed nothing";
      EXPECT_EQ(connectionRequests(), 1u);
      EXPECT_TRUE(runnerSent("StartPreview"));
      continue;
    }
    EXPECT_FALSE(dialogs.calls.join('|').contains("首次加载"))
        << dialogs.calls.join('|').toStdString();
    EXPECT_EQ(connectionRequests(), 0u);
    const QStringList calls = runnerCalls();
    EXPECT_EQ(afterClearing(calls, "StartPreview"), QStringList()) << calls.join('|').toStdString();
    EXPECT_TRUE(data().state().selectedDevices.empty());
    EXPECT_TRUE(manager().state().tokensCacheMap.empty());
    EXPECT_TRUE(manager().state().selectedDeviceIds.isEmpty());
  }
}

}  // namespace
}  // namespace device_state_test
