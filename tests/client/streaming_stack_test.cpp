// Clients of every other supplier code against a real pod simulator: the streaming player's
// connect sequence, input scaled and translated for the player, quality levels, and the
// player's callbacks turned into sink calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "client_fixture.h"
#include "frame_pixels.h"
#include "phone_screen.h"
#include "podsim_wire.h"

namespace client_test {
namespace {

using namespace std::chrono_literals;

// Gives each test its own simulator, sink and client of the streaming stack. Tests act on the
// client or through podsim.ctl, then check the sink's recorded calls or the pod's journal.
class StreamingStackTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with a null client. The sink is set
  // before any connect, so the connect event cannot be missed.
  void SetUp() override {
    ASSERT_NE(client, nullptr);
    client->setSink(&sink);
  }
  // The client goes first, while the log and the sink still exist. destroy_UniLog runs even after
  // tests that never opened the log, and a second time after the one that closes it itself.
  void TearDown() override {
    client.reset();
    destroy_UniLog("baiduyun");
  }

  // Returns without waiting for the pod, so callers wait for the sink's event themselves. The
  // bitrate is fixed at 128000 and the last argument at 0.
  void connect(int width = 288, int height = 512, int fps = 25) {
    client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", width,
                    height, 128000, fps, 0);
  }
  // A failed ASSERT leaves only this helper: the calling test records the failure and runs on.
  void connectAndStream() {
    connect();
    ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty()) << "never connected";
    ASSERT_TRUE(sink.waitForMoreFrames(1));
  }
  // Every call journaled before the marker (copyToRemote of a text of its own).
  std::vector<Json> callsUntilMarker() {
    // The length must cover the whole text, because this stack cuts the text to it: a length of 3
    // would send "mar" and the marker would not be found.
    client->copyToRemote("marker", 6);
    return entriesBefore(podsim, [](const Json& e) {
      return e["op"] == "copyToRemote" && e["args"].value("text", "") == "marker";
    });
  }

  // Members are destroyed in reverse order, so the folder outlasts the simulator, the sink and the
  // client that use it, and the sink outlasts the client that calls it.
  ScopedCurrentFolder folder;
  PodsimProcess podsim{testPods()};
  RecordingSink sink;
  ClientPtr client = makeClient("baiduyun");
};

// The port text carries a tail of letters, which must be dropped before the player gets the
// number.
TEST_F(StreamingStackTest, ConnectRunsThePlayersSequenceWithThePortsLeadingDigits) {
  client->connect("secret-1", "127.0.0.1", (std::to_string(podsim.port()) + "abc").c_str(), "p1",
                  288, 512, 128000, 8, 99);
  ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty());
  auto start = podsim.waitForJournal([](const Json& e) { return e["op"] == "start"; });
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)["client"], "zorvplay_u");
  // The journal entry becomes a plain nlohmann::json, whose objects compare without regard to key
  // order.
  nlohmann::json args = unordered((*start)["args"]);
  EXPECT_EQ(args["host"], "127.0.0.1");
  EXPECT_EQ(args["port"], podsim.port());
  EXPECT_EQ(args["transport"], 0);
  // The journal holds the token only as a prefixed SHA-256 hash, so the expected value is built
  // the same way.
  EXPECT_EQ(args["token"], "sha256:" + podsim::sha256Hex("secret-1"));
  EXPECT_EQ(args["podId"], "p1");
  EXPECT_EQ(args["reserved"], 0);
  EXPECT_EQ(args["businessType"], 1);
  EXPECT_EQ(args["hardwareAcceleration"], true);
  EXPECT_EQ(args["castMode"], 1);
  // Size and bitrate come from the connect call, but the requested 8 fps does not appear here: the
  // player starts with 15, capped at 20. The whole object is compared, so an added or missing
  // field fails too.
  EXPECT_EQ(args["playParams"], (nlohmann::json{{"options", ""},
                                                {"codec", 2},
                                                {"width", 288},
                                                {"height", 512},
                                                {"maxFps", 20},
                                                {"fps", 15},
                                                {"bitrate", 128000},
                                                {"quality", 80},
                                                {"audio", 1},
                                                {"keyFrameInterval", 6},
                                                {"hardwareDecode", 1},
                                                {"lowLatency", 1},
                                                {"reserved", 0}}));
  // The requested 8 fps arrives in this level instead, next to a bitrate of 0 although 128000 was
  // asked for.
  EXPECT_EQ(args["videoLevel"], (nlohmann::json{{"stream", 0},
                                                {"width", 288},
                                                {"height", 512},
                                                {"level", 1},
                                                {"bitrate", 0},
                                                {"fps", 8}}));
  ASSERT_TRUE(sink.waitForMoreFrames(1));
  int width = 0, height = 0;
  auto frame = sink.lastFrame(width, height);
  ASSERT_EQ(width, 288);
  ASSERT_EQ(height, 512);
  // The top left pixel lies in the status bar. Row 512 / 4 = 128 is below it, where the pod's own
  // colour shows which pod is streaming.
  EXPECT_EQ(vendor_test::pixelAt(frame, width, 0, 0), podsim::kStatusBarColour);
  EXPECT_EQ(vendor_test::pixelAt(frame, width, 0, height / 4), podsim::podColour("p1"));
}

// Coordinates go from the canvas to the 288x512 video with the fraction dropped: 10 * 288 / 400 =
// 7.2 gives 7, and 20 * 512 / 700 = 14.6 gives 14. An up carries -1, -1 whatever its position, and
// a canvas side of zero sends nothing, so five calls leave three entries.
TEST_F(StreamingStackTest, TouchesAreScaledToTheVideoAndAnUpIsSentAtMinusOne) {
  connectAndStream();
  client->sendTouchEvent(0, 10, 20, 400, 700);
  client->sendTouchEvent(2, 400, 700, 400, 700);  // the canvas's far edge is the video's
  client->sendTouchEvent(1, 123, 456, 400, 700);
  client->sendTouchEvent(0, 10, 20, 0, 700);  // no canvas: nothing
  client->sendTouchEvent(0, 10, 20, 400, 0);
  auto point = [](int action, int x, int y) {
    return nlohmann::json{{"action", action},
                          {"pointCount", 1},
                          {"points", {{{"x", x}, {"y", y}, {"pressure", 0.0}}}}};
  };
  EXPECT_EQ(argsOf(callsUntilMarker(), "sendTouchEvent"),
            (std::vector<nlohmann::json>{point(0, 7, 14), point(2, 288, 512), point(1, -1, -1)}));
}

// Each key makes a single call with action 3 rather than a down and an up. 65 and 97 both become
// 30, and 27, which has no code here, is still sent as 0.
TEST_F(StreamingStackTest, KeysArePressedOnceWithLinuxCodes) {
  connectAndStream();
  for (int key : {65, 97, 53, 48, 27, 13, 40}) client->sendVirtualKey(key);
  client->pressVolumeUp();
  client->pressVolumeDown();
  client->pressBack();
  client->pressHome();
  client->pressAppSwitch();
  client->sendKeyEvent(0, 104, 7);  // action and meta are not the player's
  std::vector<nlohmann::json> expected;
  // In call order: seven virtual keys, the five side buttons, then the 104 of sendKeyEvent, which
  // passes through untranslated.
  for (int code : {30, 30, 6, 11, 0, 28, 108, 115, 114, 158, 172, 139, 104}) {
    expected.push_back({{"action", 3}, {"keyCode", code}});
  }
  EXPECT_EQ(argsOf(callsUntilMarker(), "sendKeyEvent"), expected);
}

// A quality level sends its own size and SDK level with bitrate 0 and 16 fps. An explicit stream
// level keeps its bitrate and fps and has SDK level 0.
TEST_F(StreamingStackTest, QualityLevelsSetTheFrameSizeAndTheSdkLevel) {
  connectAndStream();
  struct Case {
    int level;
    int width, height, sdkLevel;
  };
  // Waiting for a frame of the new size lets each level take effect before the next is set. The
  // sizes differ from one another and from the initial 288x512, so an older frame cannot end the
  // wait early.
  for (const Case& c : {Case{0, 432, 768, 3}, Case{4, 216, 384, 4}, Case{1, 720, 1280, 1}}) {
    SCOPED_TRACE(c.level);
    client->setQuality(c.level);
    EXPECT_FALSE(sink.log.waitFor(isFrameOf(c.width, c.height)).what.empty());
  }
  // Levels outside the known range send nothing: the expected list below has no entry for 5 or -1.
  client->setQuality(5);
  client->setQuality(-1);
  auto level = [](int w, int h, int sdkLevel, int bitrate, int fps) {
    return nlohmann::json{{"stream", 0},       {"width", w},         {"height", h},
                          {"level", sdkLevel}, {"bitrate", bitrate}, {"fps", fps}};
  };
  client->sendStreamLevel(576, 1024, 2048000, 20);
  EXPECT_EQ(
      argsOf(callsUntilMarker(), "setVideoLevel"),
      (std::vector<nlohmann::json>{level(432, 768, 3, 0, 16), level(216, 384, 4, 0, 16),
                                   level(720, 1280, 1, 0, 16), level(576, 1024, 0, 2048000, 20)}));
  EXPECT_FALSE(sink.log.waitFor(isFrameOf(576, 1024)).what.empty());
}

TEST_F(StreamingStackTest, CastModesTextAndPicturesGoToTheDataSource) {
  connectAndStream();
  const std::uint8_t picture[] = {'a', 'b', 'c'};
  client->setControlMode(true);
  client->setControlMode(false);
  client->setStreaming(false);
  client->setStreaming(true);
  client->sendInputString("hi 你好", false);
  // Only the first 3 characters go out, so the pod sees "abc".
  client->copyToRemote("abcdef", 3);
  client->sendPicture(picture, 3);
  client->sendAuxiliary(1, 2, 3, 4);  // nothing on this stack
  client->setAuxOptionA(1);
  client->setAuxOptionB(2);
  auto calls = callsUntilMarker();
  std::vector<nlohmann::json> modes;
  for (const auto& args : argsOf(calls, "screenCast")) modes.push_back(args["mode"]);
  // The two switches share one screenCast call: control on gives 3, control off 1, streaming off 0
  // and streaming on 1.
  EXPECT_EQ(modes, (std::vector<nlohmann::json>{3, 1, 0, 1}));
  EXPECT_EQ(argsOf(calls, "sendInputString"),
            (std::vector<nlohmann::json>{{{"text", "hi 你好"}, {"mode", 1}}}));
  EXPECT_EQ(argsOf(calls, "copyToRemote"),
            (std::vector<nlohmann::json>{{{"text", "abc"}, {"length", 3}}}));
  // The journal describes the picture by length and MD5; the hash is that of the three bytes
  // "abc".
  EXPECT_EQ(argsOf(calls, "sendPicture"),
            (std::vector<nlohmann::json>{
                {{"length", 3},
                 {"picture", {{"length", 3}, {"md5", "900150983cd24fb0d6963f7d28e17f72"}}}}}));
  // Collecting the operation names proves the absence of others: the auxiliary call and both
  // options must leave no entry before the marker.
  std::set<std::string> ops;
  for (const auto& entry : calls) ops.insert(entry["op"].get<std::string>());
  EXPECT_EQ(ops, (std::set<std::string>{"start", "screenCast", "sendInputString", "copyToRemote",
                                        "sendPicture"}));
}

// Five payloads must be dropped: an empty content, a number, a text that is not JSON, an array,
// and an object without the content key. The valid one goes last, so once it arrives the others
// have had their turn.
TEST_F(StreamingStackTest, ClipboardReachesTheSinkOnlyAsNonEmptyContentText) {
  connectAndStream();
  for (const std::string& payload :
       {std::string(R"({"content":""})"), std::string(R"({"content":5})"), std::string("x"),
        std::string(R"(["content"])"), std::string(R"({"text":"abc"})"),
        std::string(R"({"content":"abc"})")}) {
    ASSERT_EQ(podsim.ctl({"clipboard-raw", "p1", payload}), 0) << payload;
  }
  Call clip = sink.log.waitFor([](const Call& c) { return c.what == "clipboard"; });
  EXPECT_EQ(clip.text, "abc");
  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "剪贴板 \"quoted\""}), 0);
  ASSERT_TRUE(sink.log.waitForCount("clipboard", 2));
  std::vector<std::string> texts;
  for (const auto& call : sink.log.calls()) {
    if (call.what == "clipboard") texts.push_back(call.text);
  }
  // The full list is compared, so a dropped payload that slipped through as an extra call would
  // fail here.
  EXPECT_EQ(texts, (std::vector<std::string>{"abc", "剪贴板 \"quoted\""}));
}

TEST_F(StreamingStackTest, PlayerNotificationsBecomeEventsAndRotationWithLogLines) {
  // The log is opened before the connect so that it covers the whole session, which the check for
  // the token at the end depends on.
  initialize_UniLog("baiduyun");
  connectAndStream();
  ASSERT_EQ(podsim.ctl({"event", "p1", "1", "1234"}), 0);
  EXPECT_FALSE(sink.log.waitFor(isEvent(1, 1234)).what.empty());
  ASSERT_EQ(podsim.ctl({"event", "p1", "2", "9"}), 0);
  EXPECT_FALSE(sink.log.waitFor(isEvent(2, 9)).what.empty());
  ASSERT_EQ(podsim.ctl({"rotate", "p1", "1"}), 0);
  EXPECT_FALSE(sink.log
                   .waitFor([](const Call& c) {
                     return c.what == "rotation" && c.numbers == std::vector<long long>{1};
                   })
                   .what.empty());
  client->sendStreamLevel(720, 1280, 2048000, 25);
  // The log is closed before it is read, so that the lines are in the file by then.
  destroy_UniLog("baiduyun");

  std::string log = readFile(folder.path() / "logs" / "zorvplay.log");
  for (const char* line :
       {"I/baiduyun_client: IBdyClient::onReconnecting nthTime = 1,errcode=1234",
        "I/baiduyun_client: IBdyClient::onDisconnected errcode = 9,errmsg=closed "
        "by the pod",
        "I/baiduyun_client: IBdyClient::sendStreamLevel width = 720,height=1280."}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // The connect token must not appear anywhere in the log.
  EXPECT_EQ(log.find("secret-1"), std::string::npos);
}

// Connecting again without a disconnect must leave one player feeding the sink. The second connect
// asks for 216x384, so the frame size tells the two players apart.
TEST_F(StreamingStackTest, ASecondConnectReplacesThePlayerAndOneStreamFeedsTheSink) {
  connectAndStream();
  connect(216, 384);
  ASSERT_TRUE(sink.log.waitForCount("event", 2));
  EXPECT_FALSE(sink.log.waitFor(isFrameOf(216, 384)).what.empty());
  // Several more frames give a leftover first player the chance to mix its 288x512 frames in.
  ASSERT_TRUE(sink.waitForMoreFrames(3));
  // From the first frame of the second player on, every frame is its own.
  bool replaced = false;
  // The flag is updated before the check, so the first 216x384 frame is itself checked, and older
  // frames before it are allowed.
  for (const auto& call : sink.log.calls()) {
    replaced = replaced || isFrameOf(216, 384)(call);
    if (replaced && call.what == "frame") {
      EXPECT_EQ(call.numbers, (std::vector<long long>{216, 384}));
    }
  }
  ClientSentinel sentinel("baiduyun", 25);
  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "once"}), 0);
  ASSERT_FALSE(sink.log.waitFor([](const Call& c) { return c.what == "clipboard"; }).what.empty());
  // A second player still linked would have passed the text on by now.
  sentinel.roundTrips();
  EXPECT_EQ(sink.log.count("clipboard"), 1u);
  // Both connects must show in the journal as starts, so the second one made a real new session.
  auto starts = podsim.journal();
  EXPECT_EQ(
      std::count_if(starts.begin(), starts.end(), [](const Json& e) { return e["op"] == "start"; }),
      2);
}

// A second client acts as the clock: four frames at 25 fps take about 160 ms, in which a stream
// still running would have added frames.
TEST_F(StreamingStackTest, DisconnectStopsTheStreamAndConnectStartsItAgain) {
  connectAndStream();
  ClientSentinel sentinel("baiduyun", 25);
  client->disconnect();
  const std::size_t atDisconnect = sink.log.count("frame");
  sentinel.waitForFrames(4);
  EXPECT_EQ(sink.log.count("frame"), atDisconnect) << "a frame after the disconnect returned";
  connect();
  // The log is not cleared, so the count of two covers the first connect's event and the new one.
  EXPECT_TRUE(sink.log.waitForCount("event", 2));
  EXPECT_TRUE(sink.waitForMoreFrames(1));
}

}  // namespace
}  // namespace client_test
