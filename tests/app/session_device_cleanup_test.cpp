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
#include "screen/device/list/devices_tree_all.h"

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

// Syncs the device tables; `done` is set once the sync has ended, whatever it did.
QCoro::Task<void> syncUntilDone(DeviceDataNotifier& data, std::shared_ptr<bool> done) {
  auto syncing = data.syncDevicesData();
  co_await std::move(syncing);
  *done = true;
}

Json groupRecord(const char* id) {
  return Json{{"id", id}, {"name", "默认分组"}, {"supplierCode", "lumoyun"}, {"isDefault", 1}};
}

Json phoneRecord(const char* id) {
  return Json{{"id", id},
              {"name", std::string("phone") + id},
              {"groupId", "1"},
              {"cloudId", std::string("p") + id},
              {"freezeStatus", 0},
              {"supplierCode", "lumoyun"},
              {"endTime", "2030-01-01 00:00:00"}};
}

// The service's device lists: the first answer to the devices request (the account that is
// about to leave) is held until released and lists `first`; every later one lists `later`.
// Released at the latest when it goes.
class HeldDeviceList {
 public:
  HeldDeviceList(fake_service::FakeService& service, Json first, Json later) {
    service.reply("GET", "/api/mobileGroup/list",
                  Reply::envelope(200, Json::array({groupRecord("1")})));
    service.route("GET", "/api/userProduct/rewShiftList",
                  [gate = _gate, first = std::move(first),
                   later = std::move(later)](const fake_service::RecordedRequest&) {
                    std::unique_lock lock(gate->mutex);
                    if (gate->asked++ > 0) return Reply::envelope(200, later);
                    gate->opened.wait(lock, [&] { return gate->open; });
                    return Reply::envelope(200, first);
                  });
  }
  ~HeldDeviceList() { release(); }
  HeldDeviceList(const HeldDeviceList&) = delete;
  HeldDeviceList& operator=(const HeldDeviceList&) = delete;
  bool asked() const {
    std::lock_guard lock(_gate->mutex);
    return _gate->asked > 0;
  }
  void release() {
    {
      std::lock_guard lock(_gate->mutex);
      _gate->open = true;
    }
    _gate->opened.notify_all();
  }

 private:
  // Shared with the service's thread, which may still wake after this is gone.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    int asked = 0;
    bool open = false;
  };
  std::shared_ptr<Gate> _gate = std::make_shared<Gate>();
};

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

// A sync of the device tables belongs to the session that asked for it: its answer, arriving
// after the session ended, writes none of the account's phones into the emptied tables, and does
// not touch the next account's control area. The next account's first page lists none of them,
// and its own sync lists its own phones.
TEST_F(SessionEnd, ASyncAnsweredAfterTheEndOfTheSessionLeavesTheNextAccountNoneOfItsPhones) {
  service.reply("POST", kBatchToken,
                Reply::envelope(200, Json::array({tokenItem("1", "p1"), tokenItem("9", "p9")})));
  const auto storedIds = [] {
    QStringList ids;
    for (const Device& device :
         test_support::runTask(Global::database().getDeviceList(DeviceListFilter{}))) {
      ids << idOf(device);
    }
    return ids;
  };
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    store({phone("1")});
    test_support::runTask(data().selectDevices({phone("1")}, true));
    HeldDeviceList lists(service, Json::array({phoneRecord("1"), phoneRecord("2")}),
                         Json::array({phoneRecord("9")}));
    const auto synced = std::make_shared<bool>(false);
    startDetached(syncUntilDone(data(), synced));
    ASSERT_TRUE(bridge_test::eventually([&] { return lists.asked(); }));

    way.leave(*this);
    cleared();
    ASSERT_TRUE(bridge_test::eventually([&] { return storedIds().isEmpty(); }));
    // The next account logs in and places a phone of its own before the old answer comes.
    session().login({.token = QStringLiteral("next"),
                     .data = UserInfoData{.mobile = QStringLiteral("13800000009")}});
    test_support::runTask(data().selectDevices({phone("9")}, true));
    lists.release();
    ASSERT_TRUE(bridge_test::eventually([&] { return *synced; }));

    EXPECT_EQ(storedIds(), QStringList()) << "the old account's phones were written";
    QStringList panel;
    for (const Device& device : data().state().selectedDevices) panel << idOf(device);
    EXPECT_EQ(panel, QStringList({"9"})) << "the old sync changed the next account's control area";
    {
      DevicesTreeAll page(providers.container);
      page.resize(400, 600);
      page.show();
      databaseRoundTrip();  // the page has read the tables
      QStringList listed;
      for (DevicesItem* row : page.rows()) listed << idOf(row->device());
      EXPECT_EQ(listed, QStringList()) << "the next account's first page";
      test_support::runTask(data().syncDevicesData());
      ASSERT_TRUE(bridge_test::eventually([&] { return page.rows().size() == 1; }));
      EXPECT_EQ(idOf(page.rows().front()->device()), "9");
    }
    test_support::runTask(session().switchUser());  // the next case starts from nothing
  }
}

}  // namespace
}  // namespace device_state_test
