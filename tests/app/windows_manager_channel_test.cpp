// The application's end of the manager channel over a real messenger: what each call puts on
// the wire, how the runner's answers come back, and what each event of the runner does.
#include <QDir>
#include <QFile>

#include "bridge_fakes.h"
#include "bridge_fixture.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/native/windows_manager_channel.h"
#include "engine/messaging/channel_exceptions.h"
#include "run_task.h"
#include "settings_fixture.h"

namespace bridge_test {
namespace {

using engine::MethodReply;

// SetUp connects only the channel. A test that needs the device manager calls provide() itself,
// and the runner then plays both roles: it records the application's calls and sends events to it.
class ManagerChannel : public testing::Test {
 protected:
  void SetUp() override {
    hub();
    // The tests call initialize() again to get the channel, so repeated calls have to go on giving
    // a working one.
    WindowsManagerChannel::initialize();
    QDir(folder.app.path()).mkpath("logs");  // the application log goes there
  }

  // The providers with the fake device manager; `withReference` makes them the ones that code
  // outside the screens reads.
  void provide(bool withReference = true) {
    providers = std::make_unique<AppProviders>();
    // Building the AppProviders and dropping them at once leaves no provider reference behind; the
    // test that passes false asserts that Global::ref is null.
    if (!withReference) providers.reset();
    plain = std::make_unique<ProviderContainer>();
    ProviderContainer& target = providers ? providers->container : *plain;
    // The override must be in place before the first read, because that read builds the service.
    // The container owns the fake; `manager` only borrows it.
    target.overrideWith<DeviceManagerServices>([this](ProviderContainer&) {
      auto made = std::make_unique<FakeDeviceManager>();
      manager = made.get();
      return made;
    });
    // Reading here builds the fake at once, so tests can fill its entries before any event
    // arrives. The cast holds because the override makes nothing but a FakeDeviceManager.
    manager = &static_cast<FakeDeviceManager&>(target.read<DeviceManagerServices>());
  }

  // The text of the application log once every entry is written.
  QString appLog() const {
    BrixLogs::flush();
    QFile file(folder.app.file("logs/rendering.log"));
    // A log file that cannot be opened reads as empty, so checks that an error was not reported
    // also pass when nothing was logged at all.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Declared first and so destroyed last: the providers and the runner go while the folder still
  // exists.
  fixtures::SettingsFolder folder;
  FakeRunner runner{kManagerChannel};
  std::unique_ptr<AppProviders> providers;
  std::unique_ptr<ProviderContainer> plain;
  // Null until provide() has run, and valid only as long as the container that owns the fake.
  FakeDeviceManager* manager = nullptr;
};

// Each value becomes a text in the list, in the order given, since the lists compared with it are
// ordered.
EncodableList ids(std::initializer_list<const char*> values) {
  EncodableList list;
  for (const char* value : values) list.emplace_back(value);
  return list;
}

TEST_F(ManagerChannel, EachCallSendsItsMethodWithTheArgumentsTypedAsTheRunnerReadsThem) {
  const auto& channel = WindowsManagerChannel::initialize();
  // Leaves owner and textureId unset, and sets connectPort to an empty text, to tell an unset
  // field from an empty one.
  const PodRecord preview{.id = "d1",
                          .podId = "pod-1",
                          .subSupplierCode = "lumoyun",
                          .code = "C1",
                          .name = "一号机",
                          .controllable = false,
                          .connectUrl = "10.0.0.1",
                          .connectPort = "",
                          .connectToken = "tok",
                          .state = 1};
  // The texture id is above 2147483647, the largest int32, so it survives only if it is sent as an
  // int64.
  const PodRecord control{.id = "d2",
                          .podId = "pod-2",
                          .code = "C2",
                          .name = "二号机",
                          .state = -4,
                          .owner = false,
                          .textureId = 5000000000};
  // The unset owner and textureId are left out of the map, while the empty connectPort is sent as
  // an empty text.
  const EncodableMap previewOnWire{{"id", "d1"},
                                   {"podId", "pod-1"},
                                   {"subSupplierCode", "lumoyun"},
                                   {"code", "C1"},
                                   {"name", "一号机"},
                                   {"controllable", false},
                                   {"connectUrl", "10.0.0.1"},
                                   {"connectPort", ""},
                                   {"connectToken", "tok"},
                                   {"state", std::int32_t{1}}};
  // The three unset connect fields are missing here, but the unset subSupplierCode is sent as ""
  // and the unset controllable as true. A reader of the map can rely on those two keys and not on
  // the others.
  const EncodableMap controlOnWire{{"id", "d2"},
                                   {"podId", "pod-2"},
                                   {"subSupplierCode", ""},
                                   {"code", "C2"},
                                   {"name", "二号机"},
                                   {"controllable", true},
                                   {"state", std::int32_t{-4}},
                                   {"owner", false},
                                   {"textureId", std::int64_t{5000000000}}};

  // `call` is a function, so each task starts only inside the loop, after the recorded calls were
  // cleared. The arguments are not always a map: SwitchUser sends a bare text, StartPreview a list
  // and ClearPreviewers null.
  const struct {
    std::function<QCoro::Task<EncodableValue>()> call;
    std::string method;
    EncodableValue arguments;
  } cases[] = {
      {[&] { return channel.clearPreviewers(); }, "ClearPreviewers", {}},
      {[&] {
         // The records travel as a list in the order given, and one call can mix records with
         // different sets of keys.
         return channel.startPreview({preview, control});
       },
       "StartPreview", EncodableList{previewOnWire, controlOnWire}},
      {[&] { return channel.startPreview({}); }, "StartPreview", EncodableList{}},
      {[&] {
         // `reconnect` is false by default and is sent all the same, so the runner always finds
         // the key.
         return channel.endPreview({"d1", "d2"});
       },
       "EndPreview", EncodableMap{{"ids", ids({"d1", "d2"})}, {"reconnect", false}}},
      {[&] { return channel.endPreview({"d1"}, true); }, "EndPreview",
       EncodableMap{{"ids", ids({"d1"})}, {"reconnect", true}}},
      {[&] {
         // The ids are given out of order on purpose of the check: they must arrive as d2, d1 and
         // not sorted.
         return channel.updateSyncInfo({"d2", "d1"});
       },
       "UpdateSyncInfo", EncodableMap{{"ids", ids({"d2", "d1"})}}},
      {[&] { return channel.switchUser("13800000001"); }, "SwitchUser", "13800000001"},
      {[&] { return channel.switchUser(""); }, "SwitchUser", ""},
      {[&] { return channel.setInitCanvasSize(360, 640); }, "SetInitCanvasSize",
       EncodableMap{{"width", std::int32_t{360}}, {"height", std::int32_t{640}}}},
      {[&] { return channel.startControl(control); }, "StartControl", controlOnWire},
      {[&] { return channel.updatePodInfo(preview); }, "UpdatePodInfo", previewOnWire},
      {[&] { return channel.setLandscapeMode(true); }, "SetLandscapeMode",
       EncodableMap{{"landscape", true}}},
      {[&] { return channel.batchScreenshot({"d1"}); }, "BatchScreenshot",
       EncodableMap{{"ids", ids({"d1"})}}},
      {[&] { return channel.setSyncMode(false); }, "SetSyncMode", EncodableMap{{"sync", false}}},
      {[&] { return channel.restartPhone({"d2"}); }, "RestartPhone",
       EncodableMap{{"ids", ids({"d2"})}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    runner.calls.clear();
    const EncodableValue reply = test_support::runTask(c.call());
    EXPECT_EQ(reply, EncodableValue(c.method));  // the fake answers with the method's name
    // Exactly one call may go out for each case, and the ASSERT also guards the index used below.
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].method, c.method);
    // Kinds count: an int64 7 differs from an int32 7.
    EXPECT_EQ(runner.calls[0].arguments, c.arguments)
        << engine::DescribeValue(runner.calls[0].arguments);
  }
}

// The other tests compare decoded values, so a change made alike to the encoding and the decoding
// would pass them. Comparing the raw bytes pins the format itself: type byte, length or count,
// then the content.
TEST_F(ManagerChannel, EndPreviewOnTheWireByteForByte) {
  test_support::runTask(WindowsManagerChannel::initialize().endPreview({"d1"}));
  ASSERT_EQ(runner.calls.size(), 1u);
  const std::vector<std::uint8_t> expected = {
      0x07, 10, 'E', 'n', 'd', 'P', 'r', 'e', 'v', 'i', 'e', 'w',  // method name: text, 10 bytes
      0x0D, 2,                                                     // argument: map of 2 entries
      0x07, 3,  'i', 'd', 's',                                     // key "ids"
      0x0C, 1,                                                     // a list of 1
      0x07, 2,  'd', '1',                                          // the text "d1"
      0x07, 9,  'r', 'e', 'c', 'o', 'n', 'n', 'e', 'c', 't',       // key "reconnect"
      0x02,                                                        // false
  };
  EXPECT_EQ(runner.calls[0].bytes, expected);
}

TEST_F(ManagerChannel, ErrorAnswersAndNotImplementedReachTheCaller) {
  // Replaces the fake's usual answer, which echoes the method's name, until it is set again.
  runner.answer = [](const engine::MethodCall&, engine::MethodResult& result) {
    result.Error("bad-args", "ids missing", EncodableValue("details"));
  };
  try {
    test_support::runTask(WindowsManagerChannel::initialize().updateSyncInfo({"d1"}));
    // Reached only when the call returned normally; without this line a lost error would let the
    // test pass.
    ADD_FAILURE() << "no error";
  } catch (const engine::PlatformException& error) {
    EXPECT_EQ(error.code(), "bad-args");
    EXPECT_EQ(error.message(), std::optional<std::string>("ids missing"));
    EXPECT_EQ(error.details(), EncodableValue("details"));
  }
  runner.answer = [](const engine::MethodCall&, engine::MethodResult& result) {
    result.NotImplemented();
  };
  // A method the runner does not implement throws its own exception type, so callers can tell it
  // from an error answer, which arrives as a PlatformException.
  EXPECT_THROW(test_support::runTask(WindowsManagerChannel::initialize().setSyncMode(true)),
               engine::MissingPluginException);
}

TEST_F(ManagerChannel, EveryEventIsAnsweredWithTheInt32Zero) {
  provide();
  // The list also holds an unknown method and arguments of the wrong kind. The runner gets the
  // same success for them, so it cannot learn from the answer whether the work was done.
  const std::pair<const char*, EncodableValue> events[] = {
      {"OnControllerVisible", EncodableMap{{"deviceId", "d1"}, {"shown", true}}},
      {"SetVideoLevel", EncodableMap{{"videoLevel", std::int32_t{2}}}},
      {"PhoneAppSwipe", EncodableMap{{"deviceId", "d1"}, {"code", std::int32_t{201}}}},
      {"ConnectionChanged", EncodableMap{{"code", std::int32_t{200}},
                                         {"deviceId", "d1"},
                                         {"name", "n"},
                                         {"status", std::int32_t{-4}}}},
      {"FormNumOver", {}},
      {"ShowActivePage", {}},
      {"windowsSizeChange", EncodableMap{{"refresh", std::int32_t{1}}}},
      {"SomethingElse", "anything"},
      {"ConnectionChanged", "not a map"},  // the work fails; the answer does not
  };
  for (const auto& [method, arguments] : events) {
    SCOPED_TRACE(method);
    const MethodReply reply = runner.send(method, arguments);
    EXPECT_EQ(reply.kind, MethodReply::Kind::kSuccess);
    // The kind counts as well as the number: an int64 0 would not be equal.
    EXPECT_EQ(reply.result, EncodableValue(std::int32_t{0}));
  }
}

TEST_F(ManagerChannel, ConnectionChangedUpdatesTheEntryOnlyWhenTheStateChanges) {
  provide();
  // A default Json is null, and the loop takes null to mean that the device manager has no entry
  // for the device.
  const Json none;  // the device has no entry
  // The state decides first: when it equals the stored one nothing is called, so state 2 with
  // texture id 9 over a stored 2 and 7 changes nothing. When it differs, the id goes along only if
  // it differs too: 7 over 7 sends just the state. The -5 case sends an int64 status, so both
  // integer kinds must be accepted.
  const struct {
    const char* name;
    Json entry;
    EncodableMap event;
    QStringList calls;
    Json entryAfter;
  } cases[] = {
      {"first frame: state and texture id",
       {{"podId", "p"}, {"state", 1}},
       {{"deviceId", "d1"}, {"status", std::int32_t{2}}, {"textureId", std::int64_t{7}}},
       {R"(modifyDeviceToken d1 {"state":2,"textureId":7})"},
       {{"podId", "p"}, {"state", 2}, {"textureId", 7}}},
      {"same texture id: only the state",
       {{"state", -4}, {"textureId", 7}},
       {{"deviceId", "d1"}, {"status", std::int32_t{2}}, {"textureId", std::int64_t{7}}},
       {R"(modifyDeviceToken d1 {"state":2})"},
       {{"state", 2}, {"textureId", 7}}},
      {"same state: nothing, even with another texture id",
       {{"state", 2}, {"textureId", 7}},
       {{"deviceId", "d1"}, {"status", std::int32_t{2}}, {"textureId", std::int64_t{9}}},
       {},
       {{"state", 2}, {"textureId", 7}}},
      {"lost: -4 keeps the old texture id",
       {{"state", 2}, {"textureId", 7}},
       {{"deviceId", "d1"}, {"status", std::int32_t{-4}}},
       {R"(modifyDeviceToken d1 {"state":-4})"},
       {{"state", -4}, {"textureId", 7}}},
      {"again -4: nothing",
       {{"state", -4}},
       {{"deviceId", "d1"}, {"status", std::int32_t{-4}}},
       {},
       {{"state", -4}}},
      {"expired -5 is taken over like any code",
       {{"state", 1}},
       {{"deviceId", "d1"}, {"status", std::int64_t{-5}}},
       {R"(modifyDeviceToken d1 {"state":-5})"},
       {{"state", -5}}},
      {"no entry: the update is handed on and dropped there",
       none,
       {{"deviceId", "d1"}, {"status", std::int32_t{2}}, {"textureId", std::int64_t{3}}},
       {R"(modifyDeviceToken d1 {"state":2,"textureId":3})"},
       none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One fake serves all cases, so its entries and log are emptied first; a leftover entry would
    // change which updates count as new.
    manager->entries.clear();
    manager->log.clear();
    if (!c.entry.is_null()) manager->entries["d1"] = c.entry;
    runner.send("ConnectionChanged", c.event);
    EXPECT_EQ(manager->log, c.calls);
    if (c.entryAfter.is_null()) {
      // Asks with contains(), because reading through [] would itself add the entry that must not
      // be there.
      EXPECT_FALSE(manager->entries.contains("d1"));
    } else {
      EXPECT_EQ(manager->entries["d1"], c.entryAfter);
    }
  }
}

TEST_F(ManagerChannel, DeviceEventsReachTheDeviceManagerState) {
  provide();
  // `call` is the line the fake logs: the method, the device id and the value. "setPhoneSwipe d3
  // 200" thus shows that the code and the device id were not swapped on the way.
  const struct {
    const char* method;
    EncodableValue arguments;
    const char* call;
  } cases[] = {
      {"OnControllerVisible", EncodableMap{{"deviceId", "d1"}, {"shown", true}},
       "onControllerVisible d1 true"},
      {"OnControllerVisible", EncodableMap{{"deviceId", "d2"}, {"shown", false}},
       "onControllerVisible d2 false"},
      {"PhoneAppSwipe", EncodableMap{{"code", std::int32_t{200}}, {"deviceId", "d3"}},
       "setPhoneSwipe d3 200"},
      {"FormNumOver", {}, "hintOperateFormOver"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    manager->log.clear();
    runner.send(c.method, c.arguments);
    // Compares the whole log, so an extra call fails as well as a wrong one.
    EXPECT_EQ(manager->log, QStringList{c.call});
  }
}

TEST_F(ManagerChannel, WithoutTheProviderReferenceDeviceEventsDoNothing) {
  provide(false);
  // The rest of the test means something only without the reference, so it stops here if one is
  // still set.
  ASSERT_EQ(Global::ref, nullptr);
  runner.send("ConnectionChanged", EncodableMap{{"deviceId", "d1"}, {"status", std::int32_t{2}}});
  runner.send("OnControllerVisible", EncodableMap{{"deviceId", "d1"}, {"shown", true}});
  runner.send("PhoneAppSwipe", EncodableMap{{"deviceId", "d1"}, {"code", std::int32_t{200}}});
  runner.send("FormNumOver");
  // The fake does exist, in the plain container, so an event that found a way to it would show up
  // in this log.
  EXPECT_TRUE(manager->log.isEmpty()) << manager->log.join("; ").toStdString();
  // A missing reference is a normal state: the events are dropped without an error report.
  EXPECT_FALSE(appLog().contains("DuVodora report error."));
}

TEST_F(ManagerChannel, ExceptionsOfTheStateAreSwallowedWrongArgumentsAreReportedAsUncaught) {
  provide();
  manager->entries["d1"] = {{"state", 1}};
  // The fake now throws from its methods. Both calls are still logged, which shows that the events
  // reached the state and that the exception came from there.
  manager->failWithException = true;
  runner.send("ConnectionChanged", EncodableMap{{"deviceId", "d1"}, {"status", std::int32_t{2}}});
  runner.send("OnControllerVisible", EncodableMap{{"deviceId", "d1"}, {"shown", true}});
  EXPECT_EQ(manager->log.size(), 2);
  // Failures of the state itself leave no report in the application log, in contrast to the wrong
  // arguments below.
  EXPECT_FALSE(appLog().contains("DuVodora report error."));

  manager->failWithException = false;
  manager->log.clear();
  // The status is the text "2", not a number, and is refused instead of being converted. The next
  // two send a text for a boolean and a list in place of the map.
  runner.send("ConnectionChanged", EncodableMap{{"deviceId", "d1"}, {"status", "2"}});
  runner.send("OnControllerVisible", EncodableMap{{"deviceId", "d1"}, {"shown", "yes"}});
  runner.send("ConnectionChanged", EncodableList{});
  // The arguments are checked before the state is called, so a bad event changes nothing.
  EXPECT_TRUE(manager->log.isEmpty());
  const QString log = appLog();
  EXPECT_EQ(log.count("DuVodora report error."), 3) << log.toStdString();
  EXPECT_TRUE(log.contains("status must be an integer")) << log.toStdString();
  EXPECT_TRUE(log.contains("shown must be a boolean")) << log.toStdString();
}

TEST_F(ManagerChannel, SetVideoLevelStoresTheSetting) {
  folder.start();
  // The cases build on each other: null and the text both expect the 3 stored by the int64 case,
  // so their order matters.
  const struct {
    const char* name;
    EncodableValue level;
    qint64 stored;
    bool reported;
  } cases[] = {
      {"int32", std::int32_t{2}, 2, false},
      {"int64", std::int64_t{3}, 3, false},
      {"null changes nothing", EncodableValue(), 3, false},
      {"a text is refused", "1", 3, true},
  };
  // Counted up over the cases, because the application log is not emptied between them.
  int reports = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runner.send("SetVideoLevel", EncodableMap{{"videoLevel", c.level}});
    const SettingValue level = Global::getPersistentData(QStringLiteral("videoLevel"));
    // The level is kept as a 64-bit integer even when an int32 arrived; get() gives null for
    // another type, and the next line dereferences it.
    ASSERT_NE(level.get<qint64>(), nullptr);
    EXPECT_EQ(*level.get<qint64>(), c.stored);
    if (c.reported) ++reports;
    EXPECT_EQ(appLog().count("DuVodora report error."), reports);
  }
  // The last accepted level is also in the settings file, not just in memory, and the refused text
  // did not overwrite it.
  EXPECT_EQ(folder.onDisk()->videoLevel(), 3);
}

}  // namespace
}  // namespace bridge_test
