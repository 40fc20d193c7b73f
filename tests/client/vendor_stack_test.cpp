// Clients of the codes "lumoyun" and "huaweiyun" against a real pod simulator: every
// operation reaches brix_client_dll as the pod's journal shows, and the vendor library calls
// the runner's sink itself.
#include <gtest/gtest.h>

#include <thread>

#include "client_fixture.h"
#include "frame_pixels.h"
#include "phone_screen.h"
#include "podsim_wire.h"

namespace client_test {
namespace {

using namespace std::chrono_literals;

// Runs each test once per supplier code, with a simulator, sink and client of its own. The client
// is declared last and so destroyed first, while the sink and the simulator it uses still exist.
class VendorStackTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The sink is set before any connect, so the connect event cannot be missed; a null client ends
  // the test here.
  void SetUp() override {
    ASSERT_NE(client, nullptr);
    client->setSink(&sink);
  }

  // The port is taken as text so that a test can also pass an empty one. This call does not wait
  // for the pod.
  void connect(const std::string& port, const char* pod = "p1", const char* token = "secret-1") {
    client->connect(token, "127.0.0.1", port.c_str(), pod, 288, 512, 128000, 8, 1);
  }
  void connectAndWait(const char* pod = "p1", const char* token = "secret-1") {
    connect(std::to_string(podsim.port()), pod, token);
    ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty()) << "never connected";
  }
  // Every call journaled before the marker (setAuxOptionA with a value of its own).
  std::vector<Json> callsUntilMarker() {
    // This stack's journal names operations by number. From copyToRemote on, that number is one
    // below the method's slot in IUniBrixClient, since copyToRemote shares 5 with sendInputString:
    // setAuxOptionA is slot 12 but operation 11. No test may use 424242 as a value of its own, or
    // its list would end early.
    client->setAuxOptionA(424242);
    return entriesBefore(podsim, [](const Json& e) {
      return e["op"] == 11 && e["args"].value("value", 0) == 424242;
    });
  }

  PodsimProcess podsim{testPods()};
  RecordingSink sink;
  ClientPtr client = makeClient(GetParam());
};

// Host and port are joined into one http address, and the other arguments arrive as given, down to
// the last one, 7. The object is compared as a whole, so an extra field fails as well.
TEST_P(VendorStackTest, ConnectGivesTheVendorTheAddressWithThePortAndEveryArgument) {
  client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", 288, 512,
                  128000, 8, 7);
  ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty());
  auto entry = podsim.waitForJournal([](const Json& e) { return e["op"] == 0; });
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)["client"], "brix_client_dll");
  EXPECT_EQ(unordered((*entry)["args"]),
            (nlohmann::json{{"token", "sha256:" + podsim::sha256Hex("secret-1")},
                            {"address", "http://127.0.0.1:" + std::to_string(podsim.port())},
                            {"podId", "p1"},
                            {"width", 288},
                            {"height", 512},
                            {"bitrate", 128000},
                            {"fps", 8},
                            {"flag", 7}}));
}

TEST_P(VendorStackTest, FramesAndPodCommandsReachTheSinkStraightFromTheVendorLibrary) {
  connectAndWait();
  ASSERT_TRUE(sink.waitForMoreFrames(2));
  int width = 0, height = 0;
  auto frame = sink.lastFrame(width, height);
  ASSERT_EQ(width, 288);
  ASSERT_EQ(height, 512);
  // Row 512 / 4 = 128 lies in the area that shows the pod's own colour.
  EXPECT_EQ(vendor_test::pixelAt(frame, width, 0, height / 4), podsim::podColour("p1"));

  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "剪贴板 text"}), 0);
  EXPECT_FALSE(
      sink.log
          .waitFor([](const Call& c) { return c.what == "clipboard" && c.text == "剪贴板 text"; })
          .what.empty());
  ASSERT_EQ(podsim.ctl({"rotate", "p1", "1"}), 0);
  EXPECT_FALSE(sink.log
                   .waitFor([](const Call& c) {
                     return c.what == "rotation" && c.numbers == std::vector<long long>{1};
                   })
                   .what.empty());
  // Both numbers of the pod's event reach the sink unchanged.
  ASSERT_EQ(podsim.ctl({"event", "p1", "5", "0"}), 0);
  EXPECT_FALSE(sink.log.waitFor(isEvent(5, 0)).what.empty());
  // None of the commands above may end up in the sink's reserved call.
  EXPECT_EQ(sink.log.count("reserved"), 0u);
}

// Each press is a call with action 0 followed by one with action 1, both with meta 0. A direct
// sendKeyEvent stays one call and keeps its action, code and meta.
TEST_P(VendorStackTest, SideKeysAndVirtualKeysArePressedAsDownUpPairsOfAndroidCodes) {
  connectAndWait();
  client->pressVolumeUp();
  client->pressVolumeDown();
  client->pressBack();
  client->pressHome();
  client->pressAppSwitch();
  client->sendVirtualKey(27);
  client->sendVirtualKey(32);
  client->sendVirtualKey(65);  // no Android code: 0
  client->sendKeyEvent(0, 92, 5);
  std::vector<nlohmann::json> expected;
  // The codes follow the call order: volume up 24, volume down 25, back 4, home 3, app switch 187,
  // then 27 as 111, 32 as 62 and 65 as 0. Eight presses make sixteen entries.
  for (int code : {24, 25, 4, 3, 187, 111, 62, 0}) {
    expected.push_back({{"action", 0}, {"keyCode", code}, {"meta", 0}});
    expected.push_back({{"action", 1}, {"keyCode", code}, {"meta", 0}});
  }
  expected.push_back({{"action", 0}, {"keyCode", 92}, {"meta", 5}});
  EXPECT_EQ(argsOf(callsUntilMarker(), 4), expected);
}

// Of the seven levels, 5 and -1 send nothing. Levels 0 and 4 share the same values, yet both are
// sent, so the list has five entries before the explicit one.
TEST_P(VendorStackTest, QualityLevelsSetTheirStreamLevelAndOthersSendNothing) {
  connectAndWait();
  for (int level : {0, 4, 5, -1, 1, 2, 3}) client->setQuality(level);
  client->sendStreamLevel(100, 200, 300, 9);
  std::vector<nlohmann::json> expected;
  auto level = [](int w, int h, int bitrate, int fps) {
    return nlohmann::json{{"width", w}, {"height", h}, {"bitrate", bitrate}, {"fps", fps}};
  };
  EXPECT_EQ(
      argsOf(callsUntilMarker(), 8),
      (std::vector<nlohmann::json>{level(288, 512, 512000, 15), level(288, 512, 512000, 15),
                                   level(720, 1280, 2048000, 25), level(576, 1024, 2048000, 15),
                                   level(432, 768, 720000, 15), level(100, 200, 300, 9)}));
  // The frames follow the last level.
  EXPECT_FALSE(sink.log.waitFor(isFrameOf(100, 200)).what.empty());
}

// Touches keep their canvas coordinates and carry the canvas size along, so nothing is scaled on
// this side.
TEST_P(VendorStackTest, TextTouchPicturesAndOptionsPassUnchanged) {
  connectAndWait();
  const std::uint8_t picture[] = {'a', 'b', 'c'};
  client->copyToRemote("héllo wörld", 3);  // the length is not passed on
  client->sendInputString("typed", false);
  client->sendTouchEvent(2, 100, 200, 360, 640);
  client->sendAuxiliary(1, 2, 3, 4);
  client->sendPicture(picture, 3);
  client->setControlMode(true);
  client->setStreaming(false);
  client->setAuxOptionB(6);
  auto calls = callsUntilMarker();
  // Both text calls are journaled as operation 5 and differ in the flag: true for copyToRemote,
  // and the caller's own value for sendInputString.
  EXPECT_EQ(argsOf(calls, 5),
            (std::vector<nlohmann::json>{{{"text", "héllo wörld"}, {"flag", true}},
                                         {{"text", "typed"}, {"flag", false}}}));
  EXPECT_EQ(
      argsOf(calls, 3),
      (std::vector<nlohmann::json>{
          {{"action", 2}, {"x", 100}, {"y", 200}, {"canvasWidth", 360}, {"canvasHeight", 640}}}));
  EXPECT_EQ(argsOf(calls, 6), (std::vector<nlohmann::json>{{{"values", {1, 2, 3, 4}}}}));
  // The picture is journaled as length and MD5, here the hash of the bytes "abc".
  EXPECT_EQ(argsOf(calls, 7),
            (std::vector<nlohmann::json>{
                {{"length", 3},
                 {"picture", {{"length", 3}, {"md5", "900150983cd24fb0d6963f7d28e17f72"}}}}}));
  EXPECT_EQ(argsOf(calls, 9), (std::vector<nlohmann::json>{{{"on", true}}}));
  EXPECT_EQ(argsOf(calls, 10), (std::vector<nlohmann::json>{{{"on", false}}}));
  EXPECT_EQ(argsOf(calls, 12), (std::vector<nlohmann::json>{{{"value", 6}}}));
}

TEST_P(VendorStackTest, DisplayModeIsThePodsOwn) {
  connectAndWait("p2", "secret-2");
  // Starting from -1 makes the check fail if the call writes nothing.
  std::int32_t mode = -1;
  client->getDisplayMode(&mode);
  EXPECT_EQ(mode, 1);
  client->getDisplayMode(nullptr);  // tolerated
}

// The address is read from the log, because without the simulator's port there is no pod journal
// to look at. The space after the host in the expected text shows that no colon or port follows.
TEST_P(VendorStackTest, AnEmptyPortGivesTheBareAddress) {
  // The folder must exist before the log is opened, since the log file is read from its logs
  // directory.
  ScopedCurrentFolder folder;
  initialize_UniLog("lumoyun");
  connect("");
  client->disconnect();
  // The log is closed before the file is read.
  destroy_UniLog("lumoyun");
  std::string log = readFile(folder.path() / "logs" / "brix_client.log");
  EXPECT_NE(log.find(" at http://127.0.0.1 288x512 "), std::string::npos) << log;
}

TEST_P(VendorStackTest, DisconnectEndsTheStreamAndTheClientConnectsAgain) {
  connectAndWait();
  ASSERT_TRUE(sink.waitForMoreFrames(1));
  ClientSentinel sentinel(GetParam(), 25);
  client->disconnect();
  const std::size_t atDisconnect = sink.log.count("frame");
  // A second of the sentinel's frames at 25 fps: a stream still running at this phone's 8 fps
  // would have delivered several by then.
  sentinel.waitForFrames(25);
  EXPECT_EQ(sink.log.count("frame"), atDisconnect) << "a frame after the disconnect returned";
  // Without this, connectAndWait would find the first connection's event and return before the
  // second connection is up.
  sink.log.clear();
  connectAndWait();
  EXPECT_TRUE(sink.waitForMoreFrames(1));
}

// A supplier code added here goes through all the tests above.
INSTANTIATE_TEST_SUITE_P(VendorCodes, VendorStackTest, ::testing::Values("lumoyun", "huaweiyun"));

}  // namespace
}  // namespace client_test
