// The device manager state against a fake runner and the loopback service: which phones are
// asked for connection data, what each answer item yields, what goes to the runner, and the
// ticks, control windows and sync mode.
#include <nlohmann/json.hpp>

#include "commons/detached_task.h"
#include "commons/native/device_manager_services.h"
#include "commons/utils/varno_dialog.h"
#include "device_state_fixture.h"

namespace device_state_test {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

// A double click's open on the phone; `done` is set once it has ended, whatever it did.
QCoro::Task<void> doubleClickUntilDone(DeviceDataNotifier& data, Device device,
                                       std::shared_ptr<bool> done) {
  // `data` is a reference to a notifier that a test may destroy while this await is pending, so
  // after it the coroutine touches nothing but its own copy of `done`.
  auto opening = data.doubleSelectDevice(std::move(device));
  co_await std::move(opening);
  *done = true;
}

// Builds one answer item in the session form. `port` is Json so a caller can send it as a number
// or as text, and the session id is derived from the phone: "1" gives "s-1", which comes back as
// the connectToken.
Json sessionItem(const char* upId, const char* cmNo, const Json& port) {
  return Json{
      {"upId", upId},
      {"cmNo", cmNo},
      {"resultInfo",
       {{"sessionId", std::string("s-") + upId},
        {"controlList",
         Json::array({{{"controlInfoList",
                        Json::array({{{"controlIp", "10.0.0.1"}, {"controlPort", port}}})}}})}}}};
}

using DeviceManager = DeviceStates;

TEST_F(DeviceManager, ConnectionDataIsAskedOnlyForPhonesWithoutLivePreviewAndReadPerItem) {
  // 1: session form with a numeric port; 2: no usable item; 3: live texture 3, not asked;
  // 4: texture -1, asked, token form; 5: answer under another pod id, older data kept;
  // 6: session form with a port given as text.
  std::vector<Device> phones;
  for (const char* id : {"1", "2", "3", "4", "5", "6"}) phones.push_back(phone(id));
  store(phones);
  // The entries have to be there first: a token update for a phone without an entry is dropped.
  // Phones 1, 2 and 6 start the round with no entry.
  placeQuietly({phones[2], phones[3], phones[4]});
  manager().modifyDeviceToken(
      "3", Json{{"podId", "p3"}, {"connectUrl", "old3"}, {"connectToken", "t3"}, {"textureId", 3}});
  manager().modifyDeviceToken("4",
                              Json{{"podId", "p4"}, {"connectUrl", "old4"}, {"textureId", -1}});
  manager().modifyDeviceToken(
      "5", Json{{"podId", "other"}, {"connectUrl", "old5"}, {"connectToken", "t5"}});
  // The bare string is not an object; it must be passed over without losing the items after it. No
  // item names phone 2.
  service.reply(
      "POST", kBatchToken,
      Reply::envelope(200, Json::array({sessionItem("1", "p1", 9000), "junk", tokenItem("4", "p4"),
                                        tokenItem("5", "wrong"), sessionItem("6", "p6", "9000")})));

  test_support::runTask(manager().setTokensCache(phones));

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Phone 3 is missing because its texture 3 counts as live, while the -1 of phone 4 counts as no
  // texture.
  EXPECT_EQ(ordered_json::parse(requests[0].body)["upIds"], Json::array({"1", "2", "4", "5", "6"}));
  const DeviceManagerState& state = manager().state();
  // Comparing the whole dump also fixes the order of the keys and rules out extra ones. The
  // numeric port 9000 is stored as the text "9000".
  EXPECT_EQ(
      state.entry("1")->dump(),
      R"({"podId":"p1","connectUrl":"10.0.0.1","connectPort":"9000","connectToken":"s-1","state":1})");
  // A phone that was asked for but got no usable item is left with a bare failure state, without
  // pod id or address.
  EXPECT_EQ(state.entry("2")->dump(), R"({"state":-4})");
  EXPECT_EQ((*state.entry("3"))["state"], 1);
  EXPECT_EQ((*state.entry("3"))["textureId"], 3);
  EXPECT_EQ((*state.entry("4"))["connectUrl"], "host.example");
  EXPECT_EQ((*state.entry("5"))["connectUrl"], "old5");
  // A port that arrives as text is not taken over: "9000" in the answer ends as an empty
  // connectPort, yet the phone still goes to the preview below.
  EXPECT_EQ((*state.entry("6"))["connectPort"], "");
  EXPECT_EQ(
      dialogs.calls,
      QStringList({"loading 首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内...",
                   "close"}));

  ASSERT_TRUE(runnerReceived(seenCalls + 2));
  // Guards the `back()` below, which is undefined on an empty vector.
  ASSERT_GE(runner.calls.size(), 2u);
  const auto& preview = runner.calls.back();
  EXPECT_EQ(preview.method, "StartPreview");
  // Phone 2 has no address to connect to and is left out. Phone 5 goes with its older data, and
  // phone 3 goes although it was not asked for.
  EXPECT_EQ(idsOf(preview.arguments), QStringList({"1", "3", "4", "5", "6"}));
  // The index counts the records sent, not the phones: with phone 2 left out, records[0] is phone
  // 1 and records[1] is phone 3.
  const auto& records = std::get<EncodableList>(preview.arguments);
  EXPECT_EQ(valueOf(records[1], "connectUrl"), "old3");
  EXPECT_EQ(valueOf(records[1], "podId"), "p3");
  EXPECT_EQ(valueOf(records[1], "controllable"), "true");
  EXPECT_EQ(valueOf(records[0], "subSupplierCode"), "");
}

TEST_F(DeviceManager, TwoPhonesConnectingAtOnceBothKeepTheirConnectionData) {
  store({phone("1"), phone("2")});
  placeQuietly({phone("1"), phone("2")});
  service.reply("POST", kBatchToken,
                Reply::envelope(200, Json::array({tokenItem("1", "p1"), tokenItem("2", "p2")})));

  // Two taps in a row: both rounds wait for the service at the same time.
  auto first = manager().setTokensCache({phone("1")});
  // A QCoro task starts running when it is called, so the first round is already waiting when this
  // one begins. If a round wrote back a map it had copied before its wait, the later one would
  // erase the entry of the other phone.
  auto second = manager().setTokensCache({phone("2")});
  test_support::runTask(std::move(first));
  test_support::runTask(std::move(second));

  const DeviceManagerState& state = manager().state();
  for (const char* id : {"1", "2"}) {
    ASSERT_TRUE(state.entry(id).has_value()) << "phone " << id << "'s connection data was lost";
    EXPECT_EQ((*state.entry(id))["connectUrl"], "host.example") << id;
    EXPECT_EQ((*state.entry(id))["state"], 1) << id;
  }
}

TEST_F(DeviceManager, EmptyListStillSendsSyncGroupAndEmptyPreviewAndARefusalPublishesNothing) {
  test_support::runTask(manager().setTokensCache({}));
  EXPECT_EQ(service.requestCount(), 0u);
  // The text after the space is the list of ids, so a trailing space means the call carried none.
  EXPECT_EQ(runnerCalls(2), QStringList({"UpdateSyncInfo ", "StartPreview "}));
  // The overlay is opened and closed even when there is nothing to ask for.
  EXPECT_EQ(dialogs.calls.size(), 2);

  bridge_test::ShownMessages shown;
  store({phone("1")});
  service.reply("POST", kBatchToken, Reply::envelope(500, nullptr, "服务繁忙"));
  int published = 0;
  auto subscription = manager().listen([&](const DeviceManagerState&) { ++published; });
  test_support::runTask(manager().setTokensCache({phone("1")}));
  // A refused round leaves the state as it was: listeners hear nothing and the runner gets neither
  // sync group nor preview, but the overlay must still close.
  EXPECT_EQ(published, 0);
  EXPECT_TRUE(runnerCalls().isEmpty());
  EXPECT_EQ(dialogs.calls.last(), "close");
  EXPECT_EQ(shown.drain(1), QStringList({"toast ✗ 服务繁忙"}));
}

TEST_F(DeviceManager, TicksFollowTheListOrderAndKeywordAndClosingEndsPreviews) {
  store({phone("1"), phone("2"), phone("3")});
  // Placed in a different order from the stored list 1, 2, 3, so the checks below can tell list
  // order from placing order.
  placeQuietly({phone("3"), phone("1"), phone("2")});
  manager().modifyDeviceToken("2", Json{{"connectUrl", "u"}});

  test_support::runTask(manager().selectDevices({phone("3"), phone("1")}, true));
  EXPECT_EQ(manager().state().selectedDeviceIds.toList(), QStringList({"3", "1"}));
  EXPECT_EQ(manager().state().selectedDeviceCloudIds.toList(), QStringList({"p3", "p1"}));
  // The ticks keep the order they were made in (3, 1), while the runner gets them in list order
  // (1, 3).
  EXPECT_EQ(runnerCalls(1), QStringList({"UpdateSyncInfo 1,3"}));

  test_support::runTask(data().filterDevices("phone3"));
  test_support::runTask(manager().selectDevices({phone("2")}, true));
  // Phones 3, 1 and 2 are ticked by now, but the keyword leaves just phone 3 in view, and ticked
  // phones out of view are not sent.
  EXPECT_EQ(runnerCalls(1), QStringList({"UpdateSyncInfo 3"}));

  // The same members in another order: nothing to send.
  test_support::runTask(data().filterDevices(""));
  // A count of 0 leaves the same three phones ticked. What decides is whether the set of ticks
  // changed, so nothing goes out even though the last message named phone 3 alone.
  test_support::runTask(manager().selectNumberDevices(0));
  EXPECT_TRUE(runnerCalls().isEmpty());
  test_support::runTask(manager().selectNumberDevices(2));
  EXPECT_EQ(manager().state().selectedDeviceIds.toList(), QStringList({"1", "2"}));
  EXPECT_EQ(runnerCalls(1), QStringList({"UpdateSyncInfo 1,2"}));

  // With 1 and 2 ticked out of three phones, inverting leaves 3.
  test_support::runTask(manager().invertSelectDevices());
  EXPECT_EQ(manager().state().selectedDeviceIds.toList(), QStringList({"3"}));
  EXPECT_EQ(runnerCalls(1), QStringList({"UpdateSyncInfo 3"}));

  // Gives phone 2 an open control window, so that the closing below has one to remove from
  // appearedDeviceIds.
  manager().onControllerVisible("2", true);
  // The third argument ends the previews as well as the ticks. Phone 2 is not ticked at this point
  // and is still closed, with its entry set to state -1.
  test_support::runTask(manager().selectDevices({phone("2"), phone("3")}, false, true));
  EXPECT_TRUE(manager().state().selectedDeviceIds.isEmpty());
  EXPECT_TRUE(manager().state().appearedDeviceIds.isEmpty());
  EXPECT_EQ((*manager().state().entry("2"))["state"], -1);
  EXPECT_EQ(runnerCalls(1), QStringList({"EndPreview 2,3"}));
  EXPECT_EQ(valueOf(runner.calls.back().arguments, "reconnect"), "false");

  int published = 0;
  auto subscription = manager().listen([&](const DeviceManagerState&) { ++published; });
  // An empty selection changes nothing, so it must neither publish nor reach the runner.
  test_support::runTask(manager().selectDevices({}, true));
  EXPECT_EQ(published, 0);
  EXPECT_TRUE(runnerCalls().isEmpty());
}

TEST_F(DeviceManager, PopupOpensOnlyPhonesWithEntriesAndExpiredOnesShowTheNotice) {
  Device lent = phone("2");
  // These two values are what make the StartControl record below say "false" for both owner and
  // controllable.
  lent.authType = 2;
  lent.isAuthorizedOperate = 0;
  store({phone("1"), lent, phone("3")});
  placeQuietly({phone("1"), lent});
  // Phone 3 is in the stored list but was never placed, so it has no entry and the popup sends
  // nothing.
  test_support::runTask(manager().popupDevices(phone("3")));
  EXPECT_TRUE(runnerCalls().isEmpty());

  // State -5 leads to the expiry notice in place of StartControl.
  manager().modifyDeviceToken("1", Json{{"state", -5}});
  test_support::runTask(manager().popupDevices(phone("1")));
  EXPECT_EQ(overExpireNotices, QStringList({"1"}));
  // Closes the notice by its tag before the next popup; closing it must not start a control
  // either.
  test_support::runTask(VarnoDialog::dismiss("deviceOverExpireConfirmationDialog", {}));
  EXPECT_TRUE(runnerCalls().isEmpty());

  // State 2 with a texture is a running stream, so the popup can start control at once and pass
  // the texture on.
  manager().modifyDeviceToken("2", Json{{"state", 2}, {"textureId", 7}});
  test_support::runTask(manager().popupDevices(lent));
  ASSERT_EQ(runnerCalls(1), QStringList({"StartControl "}));
  const auto& record = runner.calls.back().arguments;
  EXPECT_EQ(valueOf(record, "owner"), "false");
  EXPECT_EQ(valueOf(record, "controllable"), "false");
  EXPECT_EQ(valueOf(record, "textureId"), "7");
}

TEST_F(DeviceManager, AWaitingDoubleClickOpensNothingAfterALogoutOrOnceItsNotifiersAreGone) {
  store({phone("1")});
  // The runner's report of the phone's first frame.
  const auto streams = [this] {
    // A double click still waiting for its phone would take this report as the sign to open the
    // control window, so it is sent after each ending to show that nobody is listening.
    runner.send("ConnectionChanged", EncodableMap{{"deviceId", "1"},
                                                  {"status", std::int64_t{2}},
                                                  {"textureId", std::int64_t{7}}});
    test_support::postedEventsHandled();
  };

  {
    SCOPED_TRACE("a logout while the connection data is on its way");
    HeldConnectionData held(service, Json::array({tokenItem("1", "p1")}));
    startDetached(data().selectDevices({phone("1")}, true));  // the double click's first click
    const auto done = std::make_shared<bool>(false);
    startDetached(doubleClickUntilDone(data(), phone("1"), done));
    // The logout has to fall while the request is under way; without this wait it could come
    // before the request and test nothing.
    ASSERT_TRUE(service.waitForRequests(1, 30s));
    test_support::runTask(data().clean());
    held.release();
    EXPECT_TRUE(bridge_test::eventually([&] { return *done; }));
    streams();
    // QStringList::contains compares whole entries, so the calls are joined to search for the
    // method name whatever ids follow it.
    EXPECT_FALSE(runnerCalls().join('|').contains("StartControl"));
    // One request for two clicks: the double click waits for the round its first click began and
    // does not ask again.
    EXPECT_EQ(service.requestCount(), 1u);
  }

  // The notifiers gone while the phone's preview starts, in either order of their going.
  for (const bool managerFirst : {true, false}) {
    SCOPED_TRACE(managerFirst ? "the manager made first" : "the data made first");
    service.reply("POST", kBatchToken, Reply::envelope(200, Json::array({tokenItem("1", "p1")})));
    runnerCalls();
    // A container apart from the fixture's, so its notifiers can be destroyed while the double
    // click is still suspended.
    auto own = std::make_unique<ProviderContainer>();
    // Notifiers are made when first read, so reading the manager here or leaving it for later
    // decides which of the two is made first.
    if (managerFirst) own->read<DeviceManagerNotifier>();
    DeviceDataNotifier& ownData = own->read<DeviceDataNotifier>();
    const auto done = std::make_shared<bool>(false);
    startDetached(doubleClickUntilDone(ownData, phone("1"), done));
    ASSERT_TRUE(runnerSent("StartPreview"));
    // The preview call alone does not show that the tick has reached the state, so both are
    // awaited before the container goes.
    ASSERT_TRUE(
        bridge_test::eventually([&] { return ownData.state().selectedDevices.size() == 1; }));
    test_support::postedEventsHandled();
    EXPECT_FALSE(*done) << "the double click did not wait for the preview";
    // From here `ownData` dangles; what follows uses just `done`, the runner and the service.
    own.reset();
    EXPECT_TRUE(bridge_test::eventually([&] { return *done; }));
    streams();
    EXPECT_FALSE(runnerCalls().join('|').contains("StartControl"));
  }
}

// A session that ends while its phones' connection data is on its way: the placing wakes to
// notifiers that are gone, touches nothing of them, sends nothing and closes its overlay.
TEST_F(DeviceManager, APlacingWhoseNotifiersGoWhileItWaitsForTheServiceTouchesNothing) {
  store({phone("1")});
  HeldConnectionData held(service, Json::array({tokenItem("1", "p1")}));
  auto own = std::make_unique<ProviderContainer>();
  const auto done = std::make_shared<bool>(false);
  // The lambda captures nothing and takes `ended` as a parameter, because parameters are kept in
  // the coroutine's frame while captures would live in the closure, which can go before the
  // coroutine ends.
  const auto placing = [](DeviceManagerNotifier& notifier,
                          std::shared_ptr<bool> ended) -> QCoro::Task<void> {
    auto tokens = notifier.setTokensCache(std::vector<Device>{phone("1")});
    co_await std::move(tokens);
    *ended = true;
  };
  startDetached(placing(own->read<DeviceManagerNotifier>(), done));
  ASSERT_TRUE(service.waitForRequests(1, 30s));
  // Drops the calls and the overlay opening seen so far, so that the checks at the end see just
  // what happens after the notifiers are gone.
  runnerCalls();
  dialogs.calls.clear();
  // The order matters: the container goes first and the answer is released afterwards, so the
  // placing resumes with no notifier left.
  own.reset();
  held.release();
  EXPECT_TRUE(bridge_test::eventually([&] { return *done; }));
  EXPECT_EQ(runnerCalls(), QStringList());
  EXPECT_EQ(dialogs.calls, QStringList({"close"}));
}

TEST_F(DeviceManager, EventsReachTheStateThroughTheChannelsServicesAndPublishOnlyChanges) {
  store({phone("1")});
  placeQuietly({phone("1")});
  int published = 0;
  auto subscription = manager().listen([&](const DeviceManagerState&) { ++published; });
  DeviceManagerServices& services = providers.container.read<DeviceManagerServices>();

  manager().setMobileBrandList(MobileBrandList{.brandName = "X"});
  services.modifyDeviceToken("1", Json{{"state", 2}, {"textureId", 4}});
  // No selected brand remains once the token update has gone through.
  EXPECT_FALSE(manager().state().selectedBrandInfo.has_value());
  EXPECT_EQ((*services.connectionEntry("1"))["textureId"], 4);
  services.modifyDeviceToken("9", Json{{"state", 2}});
  EXPECT_FALSE(services.connectionEntry("9").has_value());
  // Two publishes for three calls: the brand list and the change to phone 1. The update for "9"
  // finds no entry, adds none and stays silent.
  EXPECT_EQ(published, 2);

  services.onControllerVisible("1", true);
  services.onControllerVisible("1", true);
  // Showing a controller that is already visible is no change, so the pair of calls adds one
  // publish, from 2 to 3.
  EXPECT_EQ(published, 3);
  EXPECT_EQ(manager().state().appearedDeviceIds.toList(), QStringList({"1"}));

  test_support::runTask(manager().setSyncMode(true));
  test_support::runTask(manager().setSyncMode(true));
  EXPECT_TRUE(manager().state().isSyncOperation);
  // Setting the mode it already has sends nothing, so two calls reach the runner as one.
  EXPECT_EQ(runnerCalls(1), QStringList({"SetSyncMode "}));

  manager().removeDevicesToken({"9"});
  // The fourth publish came from the sync mode; removing an id without an entry adds none.
  EXPECT_EQ(published, 4);
  // Known and unknown ids may be mixed: the entry of "1" goes, "9" is ignored, and the removal is
  // published once.
  manager().removeDevicesToken({"1", "9"});
  EXPECT_EQ(published, 5);
  EXPECT_TRUE(manager().state().tokensCacheMap.empty());
}

TEST_F(DeviceManager, ShakeCommandClosesItsOverlayAndReportsARefusalWithTheServersMessage) {
  bridge_test::ShownMessages shown;
  store({phone("1")});
  placeQuietly({phone("1")});
  service.reply("POST", kCommand, Reply::envelope(500, nullptr, "离线"));
  // The value 201 selects the stop command: its body below carries an empty sensor.path. The call
  // is not awaited, so the test waits for the request to show up at the service.
  manager().setPhoneSwipe("1", 201);
  // The request goes out from this thread's event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.requestCount() >= 1; }, 30000));
  EXPECT_EQ(shown.drain(1), QStringList({"toast ✗ 执行摇一摇指令失败: 离线"}));
  EXPECT_EQ(dialogs.calls, QStringList({"loading 正在执行停止摇一摇指令...", "close"}));
  const Json body = ordered_json::parse(service.requests()[0].body);
  // The command addresses phones by pod id ("p1"), not by the device id "1" passed to
  // setPhoneSwipe.
  EXPECT_EQ(body["codeList"], Json::array({"p1"}));
  EXPECT_EQ(body["command"], "dg config -a sensor.mock=true -a sensor.path=");

  // A value that stands for no shake command opens no overlay, so the count stays at the two calls
  // from before.
  manager().setPhoneSwipe("1", 5);
  EXPECT_EQ(dialogs.calls.size(), 2);
}

}  // namespace
}  // namespace device_state_test
