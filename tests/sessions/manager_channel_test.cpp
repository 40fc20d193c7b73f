// The manager channel's handler as the UI application meets it: every reply with its exact
// value types, argument checks that change nothing, the stored settings, and the events sent
// back on the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "channels/velt_manager_channel.h"
#include "lumo_client_dll.h"
#include "sessions/phone_manager.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

using Kind = engine::MethodReply::Kind;

const Phone kPhone{"dev-1", "p1", "secret-1", "Phone One", "C-001"};

TEST(ManagerChannel, EveryMethodAnswersWithItsOwnTypedReply) {
  AppSide app;
  struct Case {
    const char* method;
    EncodableValue arguments;
    EncodableValue reply;
  };
  const std::vector<Case> cases = {
      {"ClearPreviewers", {}, EncodableValue(true)},
      {"StartPreview", EncodableList{}, Map({{"started", false}, {"textureId", std::int32_t{0}}})},
      {"SwitchUser", "13800000000", EncodableValue()},
      {"UpdateSyncInfo", Map({{"ids", Texts({"a", "b"})}}), "UpdateSyncInfo"},
      {"EndPreview", Map({{"ids", Texts({"x"})}, {"reconnect", false}}), "EndPreview"},
      {"SetSyncMode", Map({{"sync", true}}), "SetSyncMode"},
      {"SetLandscapeMode", Map({{"landscape", false}}), "SetLandscapeMode"},
      {"SetInitCanvasSize", Map({{"width", std::int32_t{100}}, {"height", std::int32_t{800}}}),
       "SetInitCanvasSize"},
      {"RestartPhone", Map({{"ids", Texts({"x"})}}), "RestartPhone"},
      {"ArrangeControllers", {}, "ArrangeControllers"},
      {"GetScreenBoxSelectArea", {}, EncodableValue()},
      {"GetScreenIsScale", {}, Map({{"result", false}, {"dpi", std::int64_t{96}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const engine::MethodReply reply = app.Call(c.method, c.arguments);
    ASSERT_EQ(reply.kind, Kind::kSuccess) << reply.error_message.value_or("");
    // Equal values of another kind (an int64 0 for an int32 0) compare unequal.
    EXPECT_EQ(reply.result, c.reply);
  }
  EXPECT_EQ(app.Call("NoSuchMethod").kind, Kind::kNotImplemented);

  auto* channel = VeltManagerChannel::GetInstance();
  EXPECT_EQ(channel->current_user(), "13800000000");
  EXPECT_TRUE(channel->sync_mode());
  EXPECT_EQ(channel->initial_canvas_width(), 100);
  EXPECT_EQ(channel->initial_canvas_height(), 800);
}

// The registry is made once per process: these cases need a process of their own, as CTest
// runs every case.
#define NEEDS_FRESH_PROCESS()                                     \
  if (VeltManagerChannel::GetInstance()->registry() != nullptr) { \
    GTEST_SKIP() << "needs a process without a registry";         \
  }

TEST(ManagerChannel, ArgumentsOfAnotherShapeAreRefusedAndChangeNothing) {
  NEEDS_FRESH_PROCESS();
  PodsimProcess podsim(PodsOf({kPhone}));
  AppSide app;
  EncodableValue good = PodRecordOf(podsim, kPhone);
  EncodableValue without_token = good;
  std::get<EncodableMap>(without_token).erase(EncodableValue("connectToken"));
  EncodableValue text_flag = good;
  std::get<EncodableMap>(text_flag)[EncodableValue("controllable")] = "true";

  struct Case {
    const char* method;
    EncodableValue arguments;
  };
  const std::vector<Case> cases = {
      // The third record lacks its token: the first two start nothing either.
      {"StartPreview", EncodableList{good, good, without_token}},
      {"StartPreview", good},
      {"StartPreview", EncodableList{text_flag}},
      {"SwitchUser", Map({{"mobile", "1"}})},
      {"SetSyncMode", Map({{"sync", std::int32_t{1}}})},
      {"SetSyncMode", EncodableValue()},
      {"SetLandscapeMode", Map({})},
      {"SetInitCanvasSize", Map({{"width", std::int64_t{400}}, {"height", std::int32_t{700}}})},
      {"SetInitCanvasSize", Map({{"width", std::int32_t{400}}})},
      {"EndPreview", Map({{"ids", Texts({"dev-1"})}})},
      {"UpdateSyncInfo", Map({{"ids", EncodableList{EncodableValue("a"), std::int32_t{2}}}})},
      {"RestartPhone", Map({{"ids", "dev-1"}})},
      {"StartControl", Map({{"id", "dev-1"}, {"podId", "p1"}, {"code", "c"}, {"name", "n"}})},
      {"UpdatePodInfo", without_token},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const engine::MethodReply reply = app.Call(c.method, c.arguments);
    EXPECT_EQ(reply.kind, Kind::kError);
    EXPECT_EQ(reply.error_code, "arguments invalid");
    // The text names what was wanted, never a value.
    EXPECT_EQ(reply.error_message->find("secret"), std::string::npos);
  }
  auto* channel = VeltManagerChannel::GetInstance();
  EXPECT_EQ(channel->registry(), nullptr) << "a refused StartPreview made the registry";
  EXPECT_FALSE(channel->sync_mode());
  EXPECT_FALSE(channel->landscape_mode());
  EXPECT_EQ(channel->initial_canvas_width(), 0);
  EXPECT_TRUE(CallsOf(podsim, "p1", 0).empty()) << "a refused StartPreview connected";
}

TEST(ManagerChannel, BeforeTheFirstPreviewOnlyTheFolderIsShownAndNoWindowOpens) {
  NEEDS_FRESH_PROCESS();
  AppSide app;
  const std::size_t opened = OpenedFolders().size();
  EXPECT_EQ(app.Success("ClearPreviewers"), EncodableValue(true));
  EXPECT_EQ(app.Success("StartControl", Map({{"id", "dev-1"},
                                             {"podId", "p1"},
                                             {"code", "c"},
                                             {"name", "n"},
                                             {"controllable", true},
                                             {"owner", true}})),
            EncodableValue("StartControl"));
  EXPECT_EQ(app.Success("BatchScreenshot", Map({{"ids", Texts({"dev-1"})}})),
            EncodableValue("BatchScreenshot"));
  UiThreadRoundTrip();  // what the calls queued has run
  EXPECT_EQ(VeltManagerChannel::GetInstance()->registry(), nullptr);
  EXPECT_TRUE(app.events().empty());
  ASSERT_EQ(OpenedFolders().size(), opened + 1);
  EXPECT_EQ(OpenedFolders().back(), AppFolder() + "screenshot/");
}

TEST(ManagerChannel, AnotherUserClearsEverythingSilentlyAndTheSameUserKeepsIt) {
  PodsimProcess podsim(PodsOf({kPhone}));
  AppSide app;
  app.Success("SwitchUser", "13800000000");
  ASSERT_TRUE(StartStreaming(app, podsim, {kPhone}));
  app.Success("StartControl", PodRecordOf(podsim, kPhone));
  ASSERT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", true)));

  EXPECT_EQ(app.Success("SwitchUser", "13800000000"), EncodableValue());
  EXPECT_NE(SessionOf("dev-1"), nullptr);
  EXPECT_NE(WindowOf("dev-1"), nullptr);

  app.ClearEvents();
  EXPECT_EQ(app.Success("SwitchUser", ""), EncodableValue());
  EXPECT_EQ(SessionOf("dev-1"), nullptr);
  EXPECT_EQ(WindowOf("dev-1"), nullptr);
  EXPECT_EQ(VeltManagerChannel::GetInstance()->current_user(), "");
  UiThreadRoundTrip();  // events the closing queued have reached the app
  EXPECT_TRUE(app.EventsNamed("OnControllerVisible").empty());
}

TEST(ManagerChannel, ConnectionEventsCarryTheTextureIdOnlyWhenStreamingInPostingOrder) {
  AppSide app;
  auto* channel = VeltManagerChannel::GetInstance();
  // Raised on two threads one after the other: they arrive in that order.
  std::thread([&] { channel->NotifyConnectionState("dev-1", "C-1", "One", 2, 7); }).join();
  std::thread([&] { channel->NotifyConnectionState("dev-1", "C-1", "One", -4, -1); }).join();
  channel->NotifyControllerVisible("dev-1", true);
  ASSERT_TRUE(WaitUntil([&] { return app.events().size() == 3; }));
  const std::vector<Event> events = app.events();
  EXPECT_EQ(events[0].method, "ConnectionChanged");
  EXPECT_EQ(events[0].arguments, Map({{"code", std::int32_t{200}},
                                      {"deviceId", "dev-1"},
                                      {"name", "One"},
                                      {"status", std::int32_t{2}},
                                      {"textureId", std::int64_t{7}}}));
  EXPECT_EQ(events[1].arguments, Map({{"code", std::int32_t{200}},
                                      {"deviceId", "dev-1"},
                                      {"name", "One"},
                                      {"status", std::int32_t{-4}}}));
  EXPECT_EQ(events[2].method, "OnControllerVisible");
  EXPECT_EQ(events[2].arguments, Map({{"deviceId", "dev-1"}, {"shown", true}}));
}

TEST(ManagerChannel, ArrangeControllersKeepsOnePhoneManagerThatStartsTheClientLogOnce) {
  // The test runs in the application folder: the client library logs to "./logs".
  const std::filesystem::path log = "logs/brix_client.log";
  AppSide app;
  app.Success("ArrangeControllers");
  PhoneManager* first = PhoneManager::GetInstance();
  EXPECT_TRUE(std::filesystem::exists(log));

  // With the log stopped and its file gone, a second "ArrangeControllers" keeps the manager
  // and does not start the log again.
  destroy_UniLog("lumoyun");
  std::filesystem::remove(log);
  app.Success("ArrangeControllers");
  EXPECT_EQ(PhoneManager::GetInstance(), first);
  EXPECT_FALSE(std::filesystem::exists(log)) << "the client log was started again";

  // Released, the manager stops the log; the next one starts it.
  PhoneManager::ReleaseInstance();
  app.Success("ArrangeControllers");
  EXPECT_NE(PhoneManager::GetInstance(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(log));
  PhoneManager::ReleaseInstance();
  initialize_UniLog("lumoyun");  // as the registry keeps it
}

}  // namespace
}  // namespace sessions_test
