// The streaming-player SDK against a real pod simulator on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "frame_pixels.h"
#include "phone_screen.h"
#include "podsim_process.h"
#include "podsim_wire.h"
#include "thread_census.h"
#include "zorv_probe.h"
#include "zorv_sentinel.h"

namespace vendor_test {
namespace {

using namespace std::chrono_literals;

// The journal is read as ordered_json, where the order of members counts in a comparison. Going
// through text gives the sorted kind, so that only names and values matter.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Builds a predicate for waitFor. It captures copies, so it may outlive the arguments, and it
// compares the whole list of numbers: a frame call needs its four sizes, not just the first two.
auto isCall(const std::string& what, std::vector<long long> numbers) {
  return [=](const Call& call) { return call.what == what && call.numbers == numbers; };
}

// The frames recorded after the first call that matches `moment`.
std::size_t framesAfter(const CallLog& log, const std::function<bool(const Call&)>& moment) {
  std::size_t count = 0;
  bool after = false;
  for (const auto& call : log.calls()) {
    // Counts before updating `after`, so the matching call itself is left out. For frame,
    // disconnected, frame the result is 1. Once set, `after` stays set.
    count += after && call.what == "frame";
    after = after || moment(call);
  }
  return count;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ZorvPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inside the simulator's temporary folder, so the log is removed along with it.
    logFolder = podsim.folder() / "logs";
    ASSERT_EQ(ZorvRuntime::getInstance()->init(ZORV_LOG_INFO, logFolder.c_str()), 0);
  }
  void TearDown() override {
    // The player is released while the runtime is still initialised. Some tests have called deinit
    // themselves by now, so it can run a second time here.
    probe.reset();
    ZorvRuntime::getInstance()->deinit();
  }

  void connect(const std::string& pod = "p1", const std::string& token = "secret-1") {
    // The size 288 × 512 and the rate of 8 frames a second are the values the tests expect back in
    // the frame calls and in the journal's start entry.
    probe->connect(token, "127.0.0.1", podsim.port(), pod, 288, 512, 128000, 8);
  }
  void connectAndStream() {
    connect();
    // A wait that ends without a match is recognised by the empty `what` of the call it returns.
    ASSERT_FALSE(
        probe->log.waitFor([](const Call& c) { return c.what == "connected"; }).what.empty());
    waitForMoreFrames(1);
  }
  void waitForMoreFrames(std::size_t n) {
    // The target is counted from the frames logged so far, so frames from before this call do not
    // satisfy it.
    ASSERT_TRUE(probe->log.waitForCount("frame", probe->log.count("frame") + n))
        << "frames stalled";
  }
  // The last frame, which must be p1's screen at width × height: the status bar on top, the
  // pod's colour below it.
  std::vector<std::uint8_t> expectScreen(int expectedWidth, int expectedHeight) {
    int width = 0, height = 0;
    auto frame = probe->lastFrame(width, height);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    // Returns early because the pixel reads below assume the expected size; callers that look
    // further into the frame check for the empty result first.
    if (width != expectedWidth || height != expectedHeight) return {};
    EXPECT_EQ(pixelAt(frame, width, 0, 0), podsim::kStatusBarColour);
    EXPECT_EQ(pixelAt(frame, width, 0, height / 4), podsim::podColour("p1"));
    return frame;
  }
  std::vector<std::vector<long long>> notifications(const std::string& what) {
    std::vector<std::vector<long long>> found;
    for (const auto& call : probe->log.calls()) {
      if (call.what == what) found.push_back(call.numbers);
    }
    return found;
  }

  // Declared before the probe and so destroyed after it: the simulator outlives the player
  // connected to it.
  PodsimProcess podsim{{{"p1", "secret-1", "Phone One"}}};
  std::filesystem::path logFolder;
  std::unique_ptr<ZorvProbe> probe = std::make_unique<ZorvProbe>();
};

TEST_F(ZorvPlayTest, ConnectSequenceHandsDecodedAndConvertedSizesToTheHook) {
  connectAndStream();
  Call connected = probe->log.waitFor([](const Call& c) { return c.what == "connected"; });
  // The id handed to the listener has to be the one the probe obtained from the runtime for this
  // data source.
  EXPECT_EQ(connected.numbers, (std::vector<long long>{probe->source()->id()}));
  EXPECT_FALSE(probe->log.waitFor(isCall("frame", {288, 512, 288, 512})).what.empty());

  probe->source()->setVideoLevel(0, 432, 768, 3, 0, 16);
  // The destination is half the new video size on each side, so decoded and converted sizes differ
  // and a mix-up of the two pairs in the frame call would show.
  probe->setDstFormat(-1, 216, 384, 0);
  // The hook took the frame-buffer lock itself on every frame and the stream went on.
  ASSERT_FALSE(probe->log.waitFor(isCall("frame", {432, 768, 216, 384})).what.empty());
  waitForMoreFrames(2);
  expectScreen(216, 384);

  auto start = podsim.waitForJournal([](const Json& e) { return e["op"] == "start"; });
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)["client"], "zorvplay_u");
  nlohmann::json args = unordered((*start)["args"]);
  EXPECT_EQ(args["host"], "127.0.0.1");
  EXPECT_EQ(args["port"], podsim.port());
  // The journal holds the token's SHA-256 digest, so the expected value is computed from the plain
  // token.
  EXPECT_EQ(args["token"], "sha256:" + podsim::sha256Hex("secret-1"));
  EXPECT_EQ(args["podId"], "p1");
  EXPECT_EQ(args["businessType"], 1);
  EXPECT_EQ(args["castMode"], 1);
  EXPECT_EQ(args["hardwareAcceleration"], true);
  // Still the level that connect set before start. The change to 432 × 768 made above has an entry
  // of its own, checked further down.
  EXPECT_EQ(args["videoLevel"], (nlohmann::json{{"stream", 0},
                                                {"width", 288},
                                                {"height", 512},
                                                {"level", 1},
                                                {"bitrate", 0},
                                                {"fps", 8}}));
  EXPECT_EQ(args["playParams"]["bitrate"], 128000);
  auto level = podsim.waitForJournal([](const Json& e) { return e["op"] == "setVideoLevel"; });
  ASSERT_TRUE(level);
  EXPECT_EQ(unordered((*level)["args"]), (nlohmann::json{{"stream", 0},
                                                         {"width", 432},
                                                         {"height", 768},
                                                         {"level", 3},
                                                         {"bitrate", 0},
                                                         {"fps", 16}}));
}

TEST_F(ZorvPlayTest, ScreenCastZeroStopsFramesFreesTheFrameAndOneResumesThem) {
  connectAndStream();
  probe->source()->setVideoLevel(0, 288, 512, 4, 0, 25);
  waitForMoreFrames(3);
  // The sentinel runs at the same 25 frames a second, so that its frames measure out turns the
  // paused stream would have had as well.
  ZorvSentinel sentinel(25);
  probe->source()->screenCast(0);
  // Read after screenCast(0) has returned, so the difference below counts only what came after the
  // pause.
  const std::size_t atPause = probe->log.count("frame");
  sentinel.waitForFrames(4);
  // Only a frame that was being presented as the pause returned may still arrive.
  EXPECT_LE(probe->log.count("frame") - atPause, 1u);
  // A paused stream keeps no frame.
  probe->lockFrameBuffer();
  // Looked at under the frame-buffer lock, as a thread of the SDK may otherwise be changing the
  // buffer.
  EXPECT_EQ(probe->frameBuffer(), nullptr);
  probe->unlockFrameBuffer();
  probe->source()->screenCast(1);
  waitForMoreFrames(2);
  // Resumed at the destination size, each frame is decoded whole into the new frame buffer.
  const auto frame = expectScreen(288, 512);
  ASSERT_FALSE(frame.empty());
  // Column 287 of row 511 is the very last pixel, so a frame filled only in part would not have
  // the pod's colour here.
  EXPECT_EQ(pixelAt(frame, 288, 287, 511), podsim::podColour("p1"));
  probe->source()->screenCast(3);
  waitForMoreFrames(2);
  // Looks for each mode anywhere in the journal; the order of the entries is not checked.
  for (int mode : {0, 1, 3}) {
    EXPECT_TRUE(podsim.waitForJournal([&](const Json& e) {
      return e["op"] == "screenCast" && e["args"]["mode"] == mode;
    })) << mode;
  }
}

TEST_F(ZorvPlayTest, PodNotificationsReachTheirListenerSlots) {
  connectAndStream();
  ASSERT_EQ(podsim.ctl({"rotate", "p1", "1"}), 0);
  EXPECT_FALSE(probe->log.waitFor(isCall("rotation", {1})).what.empty());
  // The phone turned: decoded and converted frames are landscape now.
  EXPECT_FALSE(probe->log.waitFor(isCall("frame", {512, 288, 512, 288})).what.empty());

  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "你好 clip \"quoted\""}), 0);
  Call clip = probe->log.waitFor([](const Call& c) { return c.what == "clipboard"; });
  ASSERT_FALSE(clip.what.empty());
  auto json = nlohmann::json::parse(clip.text, nullptr, false);
  ASSERT_TRUE(json.is_object()) << clip.text;
  // The listener receives a JSON text with the clipboard under "content", so quotes and non-ASCII
  // characters must survive being packed and parsed again.
  EXPECT_EQ(json["content"], "你好 clip \"quoted\"");

  // The first payload is JSON cut off before its closing brace. None of the three is a usable
  // clipboard object, yet the listener must get each one unchanged.
  for (std::string payload :
       {std::string(R"({"content": 5)"), std::string("not json"), std::string()}) {
    // Emptied first, or the wait below would find the clipboard call of an earlier round.
    probe->log.clear();
    ASSERT_EQ(podsim.ctl({"clipboard-raw", "p1", payload}), 0);
    EXPECT_EQ(probe->log.waitFor([](const Call& c) { return c.what == "clipboard"; }).text,
              payload);
  }
}

TEST_F(ZorvPlayTest, InjectedEventsCarryTheirCodes) {
  connectAndStream();
  // Kind 1 arrives as reconnecting with attempt 1, kind 2 as disconnected and kind 0 as connected;
  // the last word is the code handed on.
  ASSERT_EQ(podsim.ctl({"event", "p1", "1", "7"}), 0);
  EXPECT_FALSE(probe->log.waitFor(isCall("reconnecting", {1, 7})).what.empty());
  ASSERT_EQ(podsim.ctl({"event", "p1", "2", "9"}), 0);
  Call disconnected = probe->log.waitFor(isCall("disconnected", {9}));
  EXPECT_EQ(disconnected.text, "closed by the pod");
  ASSERT_EQ(podsim.ctl({"event", "p1", "0", "0"}), 0);
  // Two, because the connection made at the start of the test is in the log already.
  EXPECT_TRUE(probe->log.waitForCount("connected", 2));
}

TEST_F(ZorvPlayTest, ADroppedLinkReconnectsWithTheLinkLostCode) {
  connectAndStream();
  ASSERT_EQ(podsim.ctl({"drop", "p1"}), 0);
  // The first attempt carries the reason the link was lost, not the outcome of a try.
  EXPECT_FALSE(probe->log.waitFor(isCall("reconnecting", {1, ZORV_ERR_LINK_LOST})).what.empty());
  ASSERT_TRUE(probe->log.waitForCount("connected", 2));
  waitForMoreFrames(2);
  EXPECT_TRUE(notifications("disconnected").empty());
}

TEST_F(ZorvPlayTest, APodThatIsGoneEndsInDisconnectedAfterTheRetries) {
  connectAndStream();
  podsim.kill();
  Call disconnected = probe->log.waitFor(isCall("disconnected", {ZORV_ERR_UNREACHABLE}));
  ASSERT_FALSE(disconnected.what.empty());
  EXPECT_EQ(disconnected.text, "pod unreachable");
  // The first entry reports the lost link and the next two the failed tries before them; after the
  // third try the player gives up with disconnected. The list is compared whole, so a fourth
  // attempt would fail the test.
  EXPECT_EQ(notifications("reconnecting"),
            (std::vector<std::vector<long long>>{
                {1, ZORV_ERR_LINK_LOST}, {2, ZORV_ERR_UNREACHABLE}, {3, ZORV_ERR_UNREACHABLE}}));
  // By its code this matches the final disconnect, after which the log may hold no frame.
  EXPECT_EQ(framesAfter(probe->log, isCall("disconnected", {ZORV_ERR_UNREACHABLE})), 0u);
}

TEST_F(ZorvPlayTest, ARefusedLoginIsDisconnectedWithoutRetriesOrFrames) {
  // Connected before the refused login, so that its own connection is not what the checks below
  // have to wait for.
  ZorvSentinel sentinel(8);
  connect("p1", "wrong");
  Call disconnected = probe->log.waitFor(isCall("disconnected", {ZORV_ERR_LOGIN_REFUSED}));
  ASSERT_FALSE(disconnected.what.empty());
  EXPECT_EQ(disconnected.text, "login refused: invalid token");
  // A retry after the refusal would have been due before the sentinel's own.
  sentinel.reconnects();
  sentinel.waitForFrames(3);
  // Checked only after the sentinel has reconnected and delivered frames; right after the refusal
  // a count of 0 would prove little.
  EXPECT_EQ(probe->log.count("reconnecting"), 0u);
  EXPECT_EQ(probe->log.count("connected"), 0u);
  EXPECT_EQ(probe->log.count("frame"), 0u);
}

TEST_F(ZorvPlayTest, InputIsForwardedToThePodAndShownOnItsScreen) {
  connectAndStream();
  probe->source()->setVideoLevel(0, 432, 768, 3, 0, 16);
  probe->setDstFormat(-1, 216, 384, 0);
  // The touch below is given in video coordinates, so the new video size has to be in effect
  // before it is sent.
  ASSERT_FALSE(probe->log.waitFor(isCall("frame", {432, 768, 216, 384})).what.empty());

  int x = 216, y = 384, up = -1;
  float pressure = 0.0f;
  const std::uint8_t picture[] = {'a', 'b', 'c'};
  auto source = probe->source();
  source->sendTouchEvent(0, 1, &x, &y, &pressure);
  // The touch ends with -1 for both coordinates, and the journal must show them as sent. The dot
  // checked at the end is still where the touch began.
  source->sendTouchEvent(1, 1, &up, &up, &pressure);
  source->sendKeyEvent(3, 115);
  source->sendInputString("hi 你好", 1);
  // Only the given 3 bytes count: the pod must receive "abc", not the whole text.
  source->copyToRemote("abcdef", 3);
  source->sendPicture(picture, 3);

  struct Case {
    std::string op;
    nlohmann::json args;
  };
  // The expected arguments are in the order of the calls above, but each is searched for in the
  // whole journal. The picture is recorded by length and MD5, here the digest of the bytes "abc".
  for (const Case& c : std::vector<Case>{
           {"sendTouchEvent",
            {{"action", 0},
             {"pointCount", 1},
             {"points", {{{"x", 216}, {"y", 384}, {"pressure", 0.0}}}}}},
           {"sendTouchEvent",
            {{"action", 1},
             {"pointCount", 1},
             {"points", {{{"x", -1}, {"y", -1}, {"pressure", 0.0}}}}}},
           {"sendKeyEvent", {{"action", 3}, {"keyCode", 115}}},
           {"sendInputString", {{"text", "hi 你好"}, {"mode", 1}}},
           {"copyToRemote", {{"text", "abc"}, {"length", 3}}},
           {"sendPicture",
            {{"length", 3},
             {"picture", {{"length", 3}, {"md5", "900150983cd24fb0d6963f7d28e17f72"}}}}}}) {
    SCOPED_TRACE(c.op);
    EXPECT_TRUE(podsim.waitForJournal(
        [&](const Json& e) { return e["op"] == c.op && unordered(e["args"]) == c.args; }));
  }
  // The touch at the middle of the 432 × 768 video is the middle of the 216 × 384 frame.
  waitForMoreFrames(2);
  int width = 0, height = 0;
  auto frame = probe->lastFrame(width, height);
  // 432 × 768 is shown at half size, so the touch at (216, 384) lands on (108, 192).
  EXPECT_EQ(pixelAt(frame, width, 108, 192), podsim::kTouchDotColour);
}

TEST_F(ZorvPlayTest, APlayerAddsNoThreadAndStartPlaysAgainAfterStop) {
  // The stand-in's shared network and pacing threads start with its first player.
  connectAndStream();
  probe->player()->stop();
  const ThreadCensus census;  // the shared threads are part of its baseline
  ASSERT_EQ(probe->player()->start(), 0);
  // The second connected call can only come from the restart, since the first one was logged
  // before the stop.
  EXPECT_TRUE(probe->log.waitForCount("connected", 2));
  waitForMoreFrames(1);
  auto second = std::make_unique<ZorvProbe>();
  // Plays the same pod at the same time as the first probe, so the census is taken with two
  // players running.
  second->connect("secret-1", "127.0.0.1", podsim.port(), "p1", 288, 512, 128000, 8);
  EXPECT_FALSE(second->log.waitFor(isCall("frame", {288, 512, 288, 512})).what.empty());
  EXPECT_EQ(census.added(), 0u) << "a playing player has threads of its own";
  second.reset();
  ZorvSentinel sentinel(8);
  probe->player()->stop();
  // Taken after stop() has returned. Unlike a pause, which may let one last frame through, a stop
  // must leave this count exactly as it is.
  const std::size_t atStop = probe->log.count("frame");
  EXPECT_EQ(census.added(), 0u) << "a stopped player left a thread running";
  EXPECT_EQ(probe->frameBuffer(), nullptr) << "a stopped player keeps its frame";
  sentinel.waitForFrames(4);
  EXPECT_EQ(probe->log.count("frame"), atStop) << "a frame after the stop returned";
  ASSERT_EQ(probe->player()->start(), 0);
  // Three connections in all: the first, the restart above and this one, which shows that a player
  // can be stopped and started more than once.
  EXPECT_TRUE(probe->log.waitForCount("connected", 3));
  waitForMoreFrames(1);
}

TEST_F(ZorvPlayTest, ReleasingStartedPlayersWithoutStopLeavesNoThreadBehind) {
  connectAndStream();  // the shared threads are up
  // Releases the first player before the baseline is taken, so the census starts with the shared
  // threads and no player.
  probe = std::make_unique<ZorvProbe>();
  const ThreadCensus census;
  // The rounds alternate between three moments of release: straight after connect, with frames
  // flowing, and by a second connect on the same probe. Over 20 rounds that is 7, 7 and 6 times.
  for (int round = 0; round < 20; ++round) {
    probe = std::make_unique<ZorvProbe>();
    connect();
    if (round % 3 == 1) waitForMoreFrames(1);  // released while frames flow
    if (round % 3 == 2) connect();             // the first player is released by the second
    probe.reset();
  }
  EXPECT_EQ(census.added(), 0u) << "a released player left a thread running";
}

TEST_F(ZorvPlayTest, LogLinesGoToTheRuntimesFolderAtOrAboveItsLevel) {
  // SetUp initialised the runtime at ZORV_LOG_INFO, which lets a line of level 4 through and holds
  // back the one of level 3.
  __zorv_log_write(4, "baiduyun_client", "%s x=%d", "t", 5);
  __zorv_log_write(3, "baiduyun_client", "%s", "below the level");
  std::string log = readFile(logFolder / "zorvplay.log");
  std::istringstream lines(log);
  bool found = false;
  for (std::string line; std::getline(lines, line);) {
    found |= line.find("baiduyun_client") != std::string::npos &&
             line.find("t x=5") != std::string::npos;
  }
  EXPECT_TRUE(found) << log;
  EXPECT_EQ(log.find("below the level"), std::string::npos);

  ZorvRuntime::getInstance()->deinit();
  // Level 6 is above the threshold, so only the shut-down runtime can keep this line out of the
  // file.
  __zorv_log_write(6, "baiduyun_client", "%s", "after deinit");
  EXPECT_EQ(readFile(logFolder / "zorvplay.log").find("after deinit"), std::string::npos);

  // A regular file stands where a parent folder would have to be, so the log folder cannot be
  // created and init has to report -1.
  std::ofstream(podsim.folder() / "plain") << "x";
  EXPECT_EQ(ZorvRuntime::getInstance()->init(4, (podsim.folder() / "plain" / "logs").c_str()), -1);
}

TEST_F(ZorvPlayTest, TheLogNeverHoldsTheToken) {
  connectAndStream();
  ZorvRuntime::getInstance()->deinit();
  std::string log = readFile(logFolder / "zorvplay.log");
  // Shows that the log really holds lines of this session; in an empty log the missing token would
  // mean nothing.
  EXPECT_NE(log.find("connected"), std::string::npos);
  EXPECT_EQ(log.find("secret-1"), std::string::npos);
}

TEST(ZorvRuntime, ObtainIdNeverRepeatsAcrossThreads) {
  constexpr int kThreads = 8, kEach = 5000;
  // One list for each thread, created before the threads start, so each appends to its own without
  // a lock.
  std::vector<std::vector<std::uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kEach; ++i) ids[t].push_back(ZorvRuntime::getInstance()->obtainID());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::uint32_t> unique;
  for (const auto& list : ids) unique.insert(list.begin(), list.end());
  // A set keeps one copy of equal ids, so a single repeat among the 8 * 5000 would leave fewer
  // than 40000.
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(unique.count(ZorvRuntime::getInstance()->obtainID()), 0u);
}

// The census counts the threads started since it, however many, and nothing else: run as the
// process's first threads under ThreadSanitizer, the sanitiser's own helper is not among them.
TEST(ThreadCensus, CountsOnlyTheThreadsStartedSinceIt) {
  for (const std::size_t started : {1u, 3u}) {
    SCOPED_TRACE(started);
    // Taken anew in each round, so its baseline does not include the threads of the round before.
    const ThreadCensus census;
    EXPECT_EQ(census.added(), 0u);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < started; ++i) {
      // Each thread waits on its own copy of the shared future and so stays alive until released;
      // a thread that had already ended could be missed by the count.
      threads.emplace_back([released] { released.wait(); });
    }
    EXPECT_EQ(census.added(), started);
    // Has to come before the joins, which would otherwise wait forever for threads that are still
    // held.
    release.set_value();
    for (std::thread& thread : threads) thread.join();
  }
}

}  // namespace
}  // namespace vendor_test
