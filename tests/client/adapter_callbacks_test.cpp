// The streaming adapter's side of the player's callbacks, called as the player calls them:
// through the listener's and the display's own slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ibdy_client.h"

namespace lumo_client {
namespace {

// Turns each callback into one line of text, so a test can compare kind, values and order in a
// single step. Pixels are ignored, and of an event just the first two numbers are kept. The
// clipboard text must not be null, since it is appended to a string.
class RecordingSink final : public BrixExternalSink {
 public:
  void onVideoFrame(const std::uint8_t*, std::int32_t width, std::int32_t height) override {
    calls.push_back("frame " + std::to_string(width) + "x" + std::to_string(height));
  }
  void onClipboardText(const char* text) override { calls.push_back(std::string("clip ") + text); }
  void onEvent(const std::int32_t* event) override {
    calls.push_back("event " + std::to_string(event[0]) + "," + std::to_string(event[1]));
  }
  void onRotation(std::int32_t rotation) override {
    calls.push_back("rotation " + std::to_string(rotation));
  }
  void onReserved() override { calls.push_back("reserved"); }

  std::vector<std::string> calls;
};

// Runs the real adapter without a connection. The runtime is started for each test with a log
// folder of its own, because several tests judge the adapter by the lines it logs.
class AdapterCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a log.
    ASSERT_EQ(ZorvRuntime::getInstance()->init(ZORV_LOG_INFO, logFolder.c_str()), 0);
  }
  void TearDown() override {
    // The runtime is shut down before the folder it logs to is removed.
    ZorvRuntime::getInstance()->deinit();
    std::filesystem::remove_all(logFolder);
  }
  // Reads the log afresh on each call; a missing file gives an empty text.
  std::string logText() const {
    std::ifstream in(logFolder / "zorvplay.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // One folder a process: the cases run as processes of their own at the same time, and the
  // sanitiser's allocator gives their fixtures the same address.
  std::filesystem::path logFolder = std::filesystem::temp_directory_path() /
                                    ("adapter-test-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  IBdyClient adapter;
  // The same adapter seen through its two bases, so that calls go the way the player makes them.
  // Both references need adapter declared before them.
  ZorvDataSourceListener& listener = adapter;
  VideoDisplayWinBase& display = adapter;
  RecordingSink sink;
};

TEST_F(AdapterCallbacksTest, ConnectionNotificationsBecomeEventsWithTheErrorCode) {
  adapter.setSink(&sink);
  listener.onReconnecting(3, 1234);
  listener.onConnected(77);
  listener.onDisconnected(9, "gone");
  listener.onDisconnected(10, nullptr);
  // The first number tells the kind: 1 reconnecting, 0 connected, 2 disconnected. The second is
  // the error code, so 3 and 1234 give "event 1,1234". The attempt number and the message go to
  // the log alone, and the 77 of the connection is replaced by 0.
  EXPECT_EQ(sink.calls,
            (std::vector<std::string>{"event 1,1234", "event 0,0", "event 2,9", "event 2,10"}));
  std::string log = logText();
  for (const char* line :
       {"I/baiduyun_client: IBdyClient::onReconnecting nthTime = 3,errcode=1234\n",
        "I/baiduyun_client: IBdyClient::onDisconnected errcode = 9,errmsg=gone\n",
        "I/baiduyun_client: IBdyClient::onDisconnected errcode = 10,errmsg=\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

TEST_F(AdapterCallbacksTest, WithoutASinkNothingIsCalledButTheLogLinesAreWritten) {
  listener.onReconnecting(2, 5);
  listener.onConnected(1);
  listener.onDisconnected(6, "x");
  listener.onScreenRotation(1);
  listener.onClipboardData(R"({"content":"abc"})");
  adapter.onFrameReady();
  // Setting a sink and then null must detach it again, so the connection that follows may not
  // reach it.
  adapter.setSink(&sink);
  adapter.setSink(nullptr);
  listener.onConnected(1);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_NE(logText().find("IBdyClient::onReconnecting nthTime = 2,errcode=5"), std::string::npos);
}

TEST_F(AdapterCallbacksTest, RotationArrivesThroughTheListenerAndTheDisplaySlots) {
  adapter.setSink(&sink);
  listener.onScreenRotation(1);
  // Both bases have a slot of this name, and a call through either must arrive at the sink.
  display.onScreenRotation(3);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"rotation 1", "rotation 3"}));
}

TEST_F(AdapterCallbacksTest, OnlyNonEmptyContentTextOfAJsonObjectIsClipboardText) {
  adapter.setSink(&sink);
  // Ten of the twelve payloads are refused: wrong types, a missing key, empty text, broken JSON
  // and null. The element type is spelled out because a null pointer stands among the strings.
  for (const char* payload : std::vector<const char*>{
           R"({"content":""})", R"({"content":5})", "x", R"(["content"])", R"({"text":"abc"})",
           R"({"content":null})", R"({"content":{"a":1}})", "", R"({"content":"abc")", nullptr,
           R"({"content":"第一","extra":1})", R"({"content":"a\u0000b"})"}) {
    listener.onClipboardData(payload);
  }
  // A text with an embedded NUL reaches the sink up to it.
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"clip 第一", "clip a"}));
}

TEST_F(AdapterCallbacksTest, NoFrameIsDeliveredBeforeOneWasRendered) {
  adapter.setSink(&sink);
  adapter.onFrameReady();
  EXPECT_TRUE(sink.calls.empty());
}

TEST_F(AdapterCallbacksTest, OperationsThatNeedAPlayerDoNothingBeforeConnect) {
  // With a sink attached, an empty record shows that the operations did nothing, not merely that
  // nobody was listening.
  adapter.setSink(&sink);
  EXPECT_FALSE(adapter.hasPlayer());
  EXPECT_EQ(adapter.dataSource(), nullptr);
  adapter.sendTouch(0, 10, 20, 400, 700);
  adapter.sendStreamLevel(720, 1280, 2048000, 25);
  adapter.setQuality(1);
  adapter.stopPlayer();
  EXPECT_TRUE(sink.calls.empty());
  // The stream level is dropped before its log line would be written.
  EXPECT_EQ(logText().find("sendStreamLevel"), std::string::npos);
}

}  // namespace
}  // namespace lumo_client
