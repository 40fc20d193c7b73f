// The vendor cloud-phone client library against a real pod simulator on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "brix_client_dll.h"
#include "brix_sentinel.h"
#include "frame_pixels.h"
#include "phone_screen.h"
#include "podsim_process.h"
#include "podsim_wire.h"
#include "recording_brix_sink.h"

namespace vendor_test {
namespace {

using namespace std::chrono_literals;

// The whole vector is compared, so kind and code must both match, in that order: isEvent(1, 1000)
// does not accept {1, 1}.
auto isEvent(long long kind, long long code) {
  return [=](const Call& call) {
    return call.what == "event" && call.numbers == std::vector<long long>{kind, code};
  };
}

auto isFrameOf(long long width, long long height) {
  return [=](const Call& call) {
    return call.what == "frame" && call.numbers == std::vector<long long>{width, height};
  };
}

// The frames recorded after the first call that matches `moment`.
std::size_t framesAfter(const CallLog& log, const std::function<bool(const Call&)>& moment) {
  std::size_t count = 0;
  bool after = false;
  for (const auto& call : log.calls()) {
    // The count is updated before the flag, so the matching call itself is never counted. For
    // frame, event {2, 2}, frame the result is 1, and without a match it is 0.
    count += after && call.what == "frame";
    after = after || moment(call);
  }
  return count;
}

// Parsing the dump again gives nlohmann::json, whose objects compare equal whatever order their
// members were written in, so expected values can list them freely.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket
// never listens and is closed before the return, so a connection to that port finds no listener.
std::uint16_t closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Each test has its own pod simulator, sink and client. The sink is handed to the client as a
// pointer, so the client must be deleted first: TearDown does that before the members are
// destroyed.
class BrixClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client = create_IBrixClient();
    ASSERT_NE(client, nullptr);
    client->setSink(&sink);
  }
  // The test that deletes the client itself leaves nullptr here, so delete_IBrixClient has to
  // accept null.
  void TearDown() override { delete_IBrixClient(client); }

  // Only starts the connection. The outcome arrives later as an event in sink.log, so callers wait
  // for that before they rely on the link.
  void connect(const std::string& pod, const std::string& token, int width = 288, int height = 512,
               int fps = 8) {
    client->connect(token.c_str(), podsim.address().c_str(), pod.c_str(), width, height, 128000,
                    fps, 1);
  }
  void connectPreview() {
    // waitFor searches the whole log, so a connected event left from an earlier link would end the
    // wait at once. A test that connects again clears the log first.
    connect("p1", "secret-1");
    ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty()) << "never connected";
  }
  // Waits for n frames more than there are now.
  void waitForMoreFrames(std::size_t n) {
    // The target is fixed from the count at the call: with 5 frames recorded and n = 3 it waits
    // for 8, so older frames do not satisfy it.
    ASSERT_TRUE(sink.log.waitForCount("frame", sink.log.count("frame") + n)) << "frames stalled";
  }

  // The trailing 1 of p2 is the display mode that the display mode test reads back. p1 gives none
  // and is expected to report 2.
  PodsimProcess podsim{{{"p1", "secret-1", "Phone One"}, {"p2", "secret-2", "Phone Two", 1}}};
  RecordingBrixSink sink;
  IBrixClient* client = nullptr;
};

TEST_F(BrixClientTest, RefusedLoginGivesAnErrorEventAndNoFrames) {
  struct Case {
    const char* pod;
    const char* token;
    const char* reason;
  };
  // Runs at 8 fps, the default rate of connect(), so three more sentinel frames mean that a stream
  // wrongly started for the refused client would have had its turns too.
  BrixSentinel sentinel(8);
  for (const Case& c :
       {Case{"p1", "wrong", "invalid token"}, Case{"nope", "secret-1", "unknown pod"}}) {
    SCOPED_TRACE(c.reason);
    connect(c.pod, c.token);
    EXPECT_FALSE(
        sink.log.waitFor(isEvent(kBrixLoginRefused.kind, kBrixLoginRefused.code)).what.empty());
    // Entries without a "refused" member yield the empty default, so they are passed over instead
    // of throwing.
    auto entry =
        podsim.waitForJournal([&](const Json& e) { return e.value("refused", "") == c.reason; });
    EXPECT_TRUE(entry.has_value());
    // The network thread has gone on past the refusal, and the pacer past several frames.
    sentinel.roundTrips();
    sentinel.waitForFrames(3);
    EXPECT_EQ(sink.log.count("frame"), 0u);
    EXPECT_EQ(sink.log.count("event"), 1u) << "nothing but the refusal";
    client->disconnect();
    // The log must start empty for the next case, or the earlier refusal would satisfy its wait
    // and raise its event count to 2.
    sink.log.clear();
  }
}

TEST_F(BrixClientTest, UnusableAddressesAreReportedAsUnreachable) {
  // The cases are a port without a listener, a scheme other than http, a port above 65535, a
  // missing host and an empty address. All must end in the same event.
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort());
  for (const std::string& address :
       {closed, std::string("ftp://127.0.0.1:1"), std::string("http://127.0.0.1:70000"),
        std::string("http://"), std::string("")}) {
    SCOPED_TRACE(address);
    client->connect("secret-1", address.c_str(), "p1", 288, 512, 128000, 8, 1);
    EXPECT_FALSE(
        sink.log.waitFor(isEvent(kBrixUnreachable.kind, kBrixUnreachable.code)).what.empty());
    EXPECT_EQ(sink.log.count("frame"), 0u);
    // Without this the first case's event would satisfy the wait of every later address.
    sink.log.clear();
  }
}

// (How fast frames come is measured by the frame-path benchmark, not asserted here.)
TEST_F(BrixClientTest, PreviewFramesFollowTheConnectedEventAndKeepComing) {
  connect("p1", "secret-1");
  ASSERT_TRUE(sink.log.waitForCount("frame", 10));
  bool connectedSeen = false;
  for (const auto& call : sink.log.calls()) {
    if (isEvent(0, 0)(call)) connectedSeen = true;
    if (call.what != "frame") continue;
    EXPECT_TRUE(connectedSeen) << "a frame came before the connected event";
    EXPECT_EQ(call.numbers, (std::vector<long long>{288, 512}));
  }
}

TEST_F(BrixClientTest, StreamLevelChangesTheFrameSize) {
  connectPreview();
  // A frame at 288x512 comes first, so the change is made to a stream that is already running.
  waitForMoreFrames(1);
  client->setStreamLevel(720, 1280, 2048000, 25);
  ASSERT_FALSE(sink.log.waitFor(isFrameOf(720, 1280)).what.empty());
  waitForMoreFrames(3);
  // From the first frame at the new size on, every frame has it.
  bool resized = false;
  // The flag latches at the first 720x1280 frame. Older 288x512 frames before it are allowed, but
  // one after it fails the check.
  for (const auto& call : sink.log.calls()) {
    resized = resized || isFrameOf(720, 1280)(call);
    if (resized && call.what == "frame") {
      EXPECT_EQ(call.numbers, (std::vector<long long>{720, 1280}));
    }
  }
  auto entry = podsim.waitForJournal([](const Json& e) { return e["op"] == 8; });
  ASSERT_TRUE(entry);
  EXPECT_EQ(unordered((*entry)["args"]),
            (nlohmann::json{{"width", 720}, {"height", 1280}, {"bitrate", 2048000}, {"fps", 25}}));
}

TEST_F(BrixClientTest, PausedStreamingStopsFramesAndResumes) {
  connectPreview();
  client->setStreamLevel(288, 512, 128000, 25);
  waitForMoreFrames(3);
  // Uses the same 25 fps as the stream under test, so four sentinel frames cover about four turns
  // the paused stream would have had.
  BrixSentinel sentinel(25);
  client->setStreaming(false);
  // Read after setStreaming(false) has returned, so frames delivered before then are not held
  // against the pause. With 7 here, at most 8 may be recorded in the end.
  const std::size_t atPause = sink.log.count("frame");
  sentinel.waitForFrames(4);
  // Only a frame that was being drawn as the pause returned may still arrive.
  EXPECT_LE(sink.log.count("frame") - atPause, 1u);
  client->setStreaming(true);
  waitForMoreFrames(2);
}

TEST_F(BrixClientTest, DisplayModeIsTwoByDefaultAndThePodsOwnOnceConnected) {
  // Starts at a value no case expects, so the check passes only if the call really writes the
  // mode.
  std::int32_t mode = -1;
  client->getDisplayMode(&mode);
  EXPECT_EQ(mode, 2);
  client->getDisplayMode(nullptr);  // tolerated

  struct Case {
    const char* pod;
    const char* token;
    std::int32_t mode;
  };
  for (const Case& c : {Case{"p1", "secret-1", 2}, Case{"p2", "secret-2", 1}}) {
    SCOPED_TRACE(c.pod);
    // The same client connects again for p2. Without the clear, p1's connected event would end the
    // wait before p2's mode is known.
    sink.log.clear();
    connect(c.pod, c.token);
    ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty());
    mode = -1;
    client->getDisplayMode(&mode);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(BrixClientTest, PodCommandsReachTheSink) {
  connectPreview();
  struct Case {
    std::vector<std::string> ctl;
    std::function<bool(const Call&)> arrived;
  };
  // Mixes Chinese and ASCII characters, so the clipboard text must come through the whole path
  // unchanged and not just its ASCII part.
  const std::string chinese = "剪贴板 text 你好";
  std::vector<Case> cases = {
      {{"clipboard", "p1", chinese},
       [&](const Call& c) { return c.what == "clipboard" && c.text == chinese; }},
      {{"rotate", "p1", "1"},
       [](const Call& c) {
         return c.what == "rotation" && c.numbers == std::vector<long long>{1};
       }},
      {{"event", "p1", "5", "0"}, isEvent(5, 0)},
      {{"event", "p1", "1", "1000"}, isEvent(1, 1000)},
  };
  // ctl returning 0 shows only that the command was taken. Its arrival is checked separately in
  // the sink, where the order of the cases does not matter to the match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ctl[0]);
    ASSERT_EQ(podsim.ctl(c.ctl), 0);
    EXPECT_FALSE(sink.log.waitFor(c.arrived).what.empty());
  }
  // The phone turned to landscape: frames follow it.
  EXPECT_FALSE(sink.log.waitFor(isFrameOf(512, 288)).what.empty());
  // A pod nobody is connected to reaches no one.
  EXPECT_EQ(podsim.ctl({"clipboard", "p2", "x"}), 3);
  // The two failures are told apart by exit code: 3 for a pod that exists but has no client, 2 for
  // a name the simulator does not know.
  EXPECT_EQ(podsim.ctl({"clipboard", "missing", "x"}), 2);
}

TEST_F(BrixClientTest, LinkLossGivesLinkLostThenDisconnectedAndFramesStop) {
  BrixSentinel sentinel(8);
  // The kill has to be the second case, because the first still needs the simulator for its link
  // and its ctl command. The sentinel has a simulator of its own and outlives both.
  for (bool killPodsim : {false, true}) {
    SCOPED_TRACE(killPodsim ? "podsim killed" : "link dropped");
    // Drops the previous round's events, which would otherwise satisfy connectPreview() and break
    // the exact comparison of the event list.
    sink.log.clear();
    connectPreview();
    waitForMoreFrames(1);
    if (killPodsim) {
      podsim.kill();
    } else {
      ASSERT_EQ(podsim.ctl({"drop", "p1"}), 0);
    }
    Call disconnected = sink.log.waitFor(isEvent(2, 2));
    ASSERT_FALSE(disconnected.what.empty());
    std::vector<std::vector<long long>> events;
    for (const auto& call : sink.log.calls()) {
      if (call.what == "event") events.push_back(call.numbers);
    }
    // Compares every event of the round, so a repeated, missing or reordered one fails as well:
    // connected, link lost, disconnected.
    EXPECT_EQ(events, (std::vector<std::vector<long long>>{{0, 0}, {1, 1}, {2, 2}}));
    sentinel.waitForFrames(4);
    // Only a frame that was being drawn as the link went down may follow the event.
    EXPECT_LE(framesAfter(sink.log, isEvent(2, 2)), 1u);
  }
}

TEST_F(BrixClientTest, DeleteDuringFrameDeliveryReturnsAndNoSinkCallFollows) {
  BrixSentinel sentinel(25);
  // Makes each delivery last longer, so that the delete below can be issued while one is in
  // progress.
  sink.frameDelayMs = 20;
  connect("p1", "secret-1", 720, 1280, 25);
  ASSERT_TRUE(sink.log.waitForCount("frame", 2));
  // Input from the caller's thread while frames and commands flow.
  std::atomic<bool> typing = true;
  std::thread input([&] {
    for (int i = 0; typing; ++i) {
      client->sendTouchEvent(2, i % 720, i % 1280, 720, 1280);
      client->sendInputString("abc", false);
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "during"}), 0);
  typing = false;
  // The input thread uses the client, so it must have ended before the client is deleted.
  input.join();

  auto deadline = Clock::now() + 30s;
  while (!sink.insideFrame && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(sink.insideFrame) << "no delivery in progress";
  // Deleting has to wait for the delivery in progress: once it returns, insideFrame must be false
  // and the call total must stay as it is.
  delete_IBrixClient(client);
  // Keeps TearDown from deleting the same client a second time.
  client = nullptr;
  const long callsAtReturn = sink.totalCalls;

  EXPECT_FALSE(sink.insideFrame);
  podsim.ctl({"event", "p1", "5", "0"});
  // The network thread and the pacer have both gone on: a thread of the deleted client would
  // have called by now.
  sentinel.roundTrips();
  sentinel.waitForFrames(4);
  EXPECT_EQ(sink.totalCalls, callsAtReturn);
}

TEST_F(BrixClientTest, TouchIsJournaledExactlyAndDrawnAtTheScaledPosition) {
  connectPreview();
  struct Case {
    int frameWidth, frameHeight;
    int x, y, canvasWidth, canvasHeight;
    int dotX, dotY;
  };
  // The dot is the touch scaled from canvas to frame and rounded down. For 100, 200 on 360x640
  // that is 100 * 288 / 360 = 80 and 200 * 512 / 640 = 160. In the last case 359 * 288 / 360 =
  // 287.2 gives 287, the last column.
  for (const Case& c : {Case{288, 512, 100, 200, 360, 640, 80, 160},
                        Case{720, 1280, 540, 960, 1080, 1920, 360, 640},
                        Case{288, 512, 359, 0, 360, 640, 287, 0}}) {
    SCOPED_TRACE(std::to_string(c.frameWidth) + " touch " + std::to_string(c.x));
    client->setStreamLevel(c.frameWidth, c.frameHeight, 2048000, 25);
    client->sendTouchEvent(0, c.x, c.y, c.canvasWidth, c.canvasHeight);
    nlohmann::json expected = {{"action", 0},
                               {"x", c.x},
                               {"y", c.y},
                               {"canvasWidth", c.canvasWidth},
                               {"canvasHeight", c.canvasHeight}};
    // The journal keeps the entries of earlier cases, so all arguments are compared to find the
    // touch of this one.
    auto entry = podsim.waitForJournal([&](const Json& e) {
      return e["op"] == 3 && unordered(e["args"]) == expected && e["pod"] == "p1";
    });
    EXPECT_TRUE(entry.has_value());
    waitForMoreFrames(2);
    int width = 0, height = 0;
    auto frame = sink.lastFrame(width, height);
    // pixelAt uses the width to find a row, so a frame of another size must stop the test before
    // any pixel is read.
    ASSERT_EQ(width, c.frameWidth);
    ASSERT_EQ(height, c.frameHeight);
    EXPECT_EQ(pixelAt(frame, width, c.dotX, c.dotY), podsim::kTouchDotColour);
    // A pixel away from every expected dot must differ, so a frame filled with the dot's colour
    // does not pass.
    EXPECT_NE(pixelAt(frame, width, width / 2, height - 1), podsim::kTouchDotColour);
  }
}

TEST_F(BrixClientTest, ConnectIsJournaledWithItsExactAddressAndAllArgumentsButTheTokenInClear) {
  // The flag is 7 here and 1 in the other connections, so a fixed value journaled in its place
  // would show.
  client->connect("secret-1", podsim.address().c_str(), "p1", 288, 512, 128000, 8, 7);
  ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty());
  auto entry = podsim.waitForJournal([](const Json& e) { return e["op"] == 0; });
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)["client"], "brix_client_dll");
  EXPECT_EQ(unordered((*entry)["args"]),
            (nlohmann::json{{"token", "sha256:" + podsim::sha256Hex("secret-1")},
                            {"address", podsim.address()},
                            {"podId", "p1"},
                            {"width", 288},
                            {"height", 512},
                            {"bitrate", 128000},
                            {"fps", 8},
                            {"flag", 7}}));
  // Searches the raw file instead of parsed entries, so the token is found under whatever member
  // or entry it might appear.
  std::ifstream in(podsim.folder() / "journal.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("secret-1"), std::string::npos);
}

TEST_F(BrixClientTest, TextKeysPicturesAndOptionsAreForwarded) {
  connectPreview();
  waitForMoreFrames(1);
  int width = 0, height = 0;
  auto before = sink.lastFrame(width, height);

  const std::uint8_t picture[] = {'a', 'b', 'c'};
  client->sendInputString("héllo", true);
  client->sendKeyEvent(0, 24, 0);
  client->sendAuxiliary(1, 2, 3, 4);
  client->sendPicture(picture, 3);
  client->setControlMode(true);
  client->setAuxOptionA(5);
  client->setAuxOptionB(6);

  struct Case {
    int op;
    nlohmann::json args;
  };
  // Each op occurs once in this test, so the op alone finds its entry. The picture is journaled as
  // its length and md5, not as its bytes.
  for (const Case& c :
       {Case{5, {{"text", "héllo"}, {"flag", true}}},
        Case{4, {{"action", 0}, {"keyCode", 24}, {"meta", 0}}}, Case{6, {{"values", {1, 2, 3, 4}}}},
        Case{7,
             {{"length", 3},
              {"picture", {{"length", 3}, {"md5", "900150983cd24fb0d6963f7d28e17f72"}}}}},
        Case{9, {{"on", true}}}, Case{11, {{"value", 5}}}, Case{12, {{"value", 6}}}}) {
    SCOPED_TRACE(c.op);
    auto entry = podsim.waitForJournal([&](const Json& e) { return e["op"] == c.op; });
    ASSERT_TRUE(entry);
    EXPECT_EQ(unordered((*entry)["args"]), c.args);
  }
  // The typed text changed what the screen shows.
  waitForMoreFrames(2);
  // Two more frames are awaited because the first may have been drawn before the text arrived.
  auto after = sink.lastFrame(width, height);
  EXPECT_NE(before, after);
}

TEST_F(BrixClientTest, LogStartsOnceAndNeverHoldsTheToken) {
  auto previous = std::filesystem::current_path();
  // The log is expected in logs/ under the working directory, so the directory has to change
  // before initialize_Log().
  std::filesystem::current_path(podsim.folder());
  initialize_Log();
  initialize_Log();  // harmless
  connectPreview();
  destroy_Log();
  // The working directory belongs to the whole process, so later tests would run in this test's
  // folder if it were not put back.
  std::filesystem::current_path(previous);

  std::ifstream in(podsim.folder() / "logs" / "brix_client.log");
  std::stringstream text;
  text << in.rdbuf();
  // The two expected lines show that the log was written. A missing file would read as empty text
  // and pass the token check alone.
  EXPECT_NE(text.str().find("connect pod p1"), std::string::npos);
  EXPECT_NE(text.str().find("logged in"), std::string::npos);
  EXPECT_EQ(text.str().find("secret-1"), std::string::npos);
}

}  // namespace
}  // namespace vendor_test
