// The pieces shared by the vendor stand-ins and the pod simulator: wire helpers, line
// splitting, the phone screen, the pod list, ctl requests and frame pacing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ctl_command.h"
#include "frame_pacer.h"
#include "line_buffer.h"
#include "phone_screen.h"
#include "pod_directory.h"
#include "podsim_wire.h"

namespace {

using podsim::Json;

// The texts cover each length modulo 3: 0 and 3 bytes encode without padding, 1 and 4 bytes end in
// "==", and 2 bytes end in "=".
TEST(PodsimWire, Base64RoundTripsEveryPaddingLength) {
  // The last text is built with an explicit length because its first byte is NUL; as a plain C
  // string it would be empty and test nothing new.
  for (const std::string& text :
       std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    std::string encoded = podsim::base64Encode(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    auto decoded = podsim::base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(podsim::base64Encode(std::vector<std::uint8_t>{'a', 'b', 'c'}), "YWJj");
  // "abc" fails on its length, which is no multiple of four; "a*c=" has a good length but a
  // character outside the alphabet.
  EXPECT_FALSE(podsim::base64Decode("abc"));
  EXPECT_FALSE(podsim::base64Decode("a*c="));
}

TEST(PodsimWire, DigestsMatchKnownVectors) {
  std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  EXPECT_EQ(podsim::md5Hex(abc), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(podsim::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(PodsimWire, LinesAreObjectsAndBadTextNeverThrows) {
  // A lone 0xFF is not valid UTF-8, and the JSON library's dump throws on that by default. The
  // encoder has to put U+FFFD, the bytes EF BF BD, in its place, so the text arrives altered but
  // the line is still sent.
  std::string line = podsim::encodeLine({{"text", std::string("ok\xff")}});
  EXPECT_EQ(line.back(), '\n');
  // The decoder is given the line without its newline, which is also how LineBuffer hands lines
  // out.
  auto decoded = podsim::decodeLine(line.substr(0, line.size() - 1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["text"], "ok\xEF\xBF\xBD");
  // The array, the string and the number are valid JSON but no objects; the empty text and the
  // lone brace do not parse at all. Both kinds must come back as an empty result, not as an
  // exception.
  for (const char* bad : {"", "[1,2]", "\"text\"", "{", "42"})
    EXPECT_FALSE(podsim::decodeLine(bad)) << bad;
}

TEST(PodsimWire, Int32MembersRejectOtherTypesAndRanges) {
  // 4294967296 is 2^32, which a plain narrowing to 32 bits would turn into 0, so the range has to
  // be checked before the cast. 2147483647u is held by the JSON library as an unsigned number, so
  // "max" shows that this storage type is accepted too.
  Json message = {
      {"small", -5}, {"big", 4294967296LL}, {"text", "1"}, {"real", 1.5}, {"max", 2147483647u}};
  EXPECT_EQ(podsim::int32Member(message, "small"), -5);
  EXPECT_EQ(podsim::int32Member(message, "max"), 2147483647);
  for (const char* key : {"big", "text", "real", "missing"}) {
    EXPECT_FALSE(podsim::int32Member(message, key)) << key;
  }
}

TEST(LineBuffer, SplitsLinesAcrossChunksAndRefusesOverlongOnes) {
  // The limit is 8 bytes for a line that has not ended yet.
  podsim::LineBuffer lines(8);
  ASSERT_TRUE(lines.append("ab", 2));
  EXPECT_FALSE(lines.next());
  // This chunk completes "ab" to "abc", whose "\r" is dropped with the newline, brings "de" whole,
  // and leaves "f" waiting for the next chunk.
  ASSERT_TRUE(lines.append("c\r\nde\nf", 7));
  EXPECT_EQ(lines.next(), "abc");
  EXPECT_EQ(lines.next(), "de");
  EXPECT_FALSE(lines.next());
  ASSERT_TRUE(lines.append("1234567", 7));  // "f1234567": exactly the limit
  // A ninth byte without a newline takes the pending line over the limit, so append reports
  // failure.
  EXPECT_FALSE(lines.append("8", 1));
}

// Draws one frame at the fixed clock time 09:41 plus `second`, so two frames differ only through
// the content or the second passed in, never through the real time. Rows are packed without gaps,
// four bytes a pixel.
std::vector<std::uint8_t> draw(const podsim::PhoneScreenContent& content, int width, int height,
                               int second = 0) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 4);
  std::tm time{};
  time.tm_hour = 9;
  time.tm_min = 41;
  time.tm_sec = second;
  podsim::drawPhoneScreen(content, time, frame.data(), width, height);
  return frame;
}

// Puts the four bytes of a pixel together with byte 0 lowest, so the value can be compared with
// the podsim colour constants on a machine of any byte order.
std::uint32_t pixel(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
  const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

TEST(PhoneScreen, ShowsTheTouchTheTextAndThePodsColour) {
  podsim::PhoneScreenContent content;
  content.podId = "p1";
  content.podName = "Phone One";
  auto plain = draw(content, 288, 512);
  EXPECT_EQ(pixel(plain, 288, 0, 0), podsim::kStatusBarColour);
  // Row 100 lies below the status bar, which ends before row 51 (512 / 10), and column 0 is at the
  // frame's edge.
  EXPECT_EQ(pixel(plain, 288, 0, 100), podsim::podColour("p1"));
  EXPECT_NE(podsim::podColour("p1"), podsim::podColour("p2"));

  // The clock shows seconds: a second later only the status bar differs.
  auto later = draw(content, 288, 512, 1);
  EXPECT_NE(plain, later);
  // Compares whole rows, so one differing pixel marks its row: only rows 0 to 50 may change with
  // the clock.
  for (int y = 0; y < 512; ++y) {
    bool rowDiffers = false;
    for (int x = 0; x < 288; ++x) rowDiffers |= pixel(plain, 288, x, y) != pixel(later, 288, x, y);
    if (rowDiffers) {
      EXPECT_LT(y, 512 / 10) << "row " << y;
    }
  }

  content.typedText = "typed 文字";
  auto typed = draw(content, 288, 512);
  // Only the text box near the bottom changes.
  for (int y = 0; y < 512; ++y) {
    bool rowDiffers = false;
    for (int x = 0; x < 288; ++x) rowDiffers |= pixel(plain, 288, x, y) != pixel(typed, 288, x, y);
    if (rowDiffers) {
      // 512 * 9 / 10 is 460, so typed text may touch rows 460 to 511 only.
      EXPECT_GE(y, 512 * 9 / 10) << "row " << y;
    }
  }
  EXPECT_NE(plain, typed);

  content.hasTouch = true;
  content.touchX = 0.25;
  content.touchY = 0.5;
  auto touched = draw(content, 288, 512);
  // Touch positions are fractions of the frame: 0.25 * 288 is column 72 and 0.5 * 512 is row 256.
  // The second check, 128 columns to the right in the same row, shows that the dot stays local.
  EXPECT_EQ(pixel(touched, 288, 72, 256), podsim::kTouchDotColour);
  EXPECT_NE(pixel(touched, 288, 200, 256), podsim::kTouchDotColour);
}

TEST(PhoneScreen, DrawsAnySizeWithinItsBuffer) {
  podsim::PhoneScreenContent content;
  content.podId = "p";
  // The content is chosen to press on the edges: a name and a text far wider than the frames,
  // bytes that are not UTF-8, and a touch at 1.0, which scales to one past the last column and
  // row.
  content.podName = std::string(200, 'N');
  content.hasTouch = true;
  content.touchX = content.touchY = 1.0;
  content.typedText = std::string(500, 'x') + "\xff\xfe";
  for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {17, 9}, {512, 288}, {720, 1280}}) {
    auto frame = draw(content, width, height);  // the sanitisers watch the bounds
    EXPECT_EQ(frame.size(), static_cast<std::size_t>(width) * height * 4);
  }
}

TEST(PhoneScreen, LandscapeRotationsTurnTheFrame) {
  struct Case {
    int rotation, width, height;
  };
  for (const Case& c :
       {Case{0, 288, 512}, Case{1, 512, 288}, Case{2, 288, 512}, Case{3, 512, 288}}) {
    // Set afresh for each case because orientFrameSize changes its arguments in place. Rotations 1
    // and 3 swap the sides; 0 and 2 leave them.
    int width = 288, height = 512;
    podsim::orientFrameSize(c.rotation, width, height);
    EXPECT_EQ(width, c.width) << c.rotation;
    EXPECT_EQ(height, c.height) << c.rotation;
  }
}

TEST(PodDirectory, ReadsPodsAndRejectsMalformedLists) {
  std::string error;
  auto pods = podsim::PodDirectory::fromJson(
      R"({"pods":[{"id":"a","token":"t"},{"id":"b","token":"u","name":"B","displayMode":1}]})",
      error);
  ASSERT_TRUE(pods) << error;
  // A pod without a name goes by its id, and one without a display mode gets 2, the same default
  // TestPod has.
  EXPECT_EQ(pods->find("a")->name, "a");
  EXPECT_EQ(pods->find("a")->displayMode, 2);
  EXPECT_EQ(pods->find("b")->displayMode, 1);
  EXPECT_EQ(pods->find("c"), nullptr);

  // Each list breaks one rule: not JSON, no object at the top, pods not an array, a pod that is no
  // object, a missing token, an empty id, a display mode given as text, and an id used twice.
  for (const char* bad : {"", "[]", R"({"pods":{}})", R"({"pods":[1]})", R"({"pods":[{"id":"a"}]})",
                          R"({"pods":[{"id":"","token":"t"}]})",
                          R"({"pods":[{"id":"a","token":"t","displayMode":"1"}]})",
                          R"({"pods":[{"id":"a","token":"t"},{"id":"a","token":"u"}]})"}) {
    // Cleared before each call so that a message left by the previous list cannot satisfy the
    // check.
    error.clear();
    EXPECT_FALSE(podsim::PodDirectory::fromJson(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(PodDirectory, TestPodsSplitAtTheFirstTwoColons) {
  podsim::PodDirectory pods;
  std::string error;
  ASSERT_TRUE(pods.addFromArgument("p1:tok:Name: with colon", error));
  ASSERT_TRUE(pods.addFromArgument("p2:tok2", error));
  EXPECT_EQ(pods.find("p1")->token, "tok");
  // Only two colons separate fields, so the rest of the argument, further colons included, belongs
  // to the name.
  EXPECT_EQ(pods.find("p1")->name, "Name: with colon");
  EXPECT_EQ(pods.find("p2")->name, "p2");
  EXPECT_FALSE(pods.addFromArgument("nocolon", error));
  // p1 is already in the directory, so a second entry with that id is refused.
  EXPECT_FALSE(pods.addFromArgument("p1:again", error));
}

TEST(CtlRequest, MapsWordsToRequestsAndChecksThem) {
  std::string error;
  auto event = podsim::ctlRequest({"event", "p1", "5", "-3"}, error);
  ASSERT_TRUE(event) << error;
  // The words "5" and "-3" have to become JSON integers here, since a string member would not
  // compare equal.
  EXPECT_EQ(
      *event,
      (Json{{"type", "ctl"}, {"command", "event"}, {"pod", "p1"}, {"kind", 5}, {"code", -3}}));
  auto clip = podsim::ctlRequest({"clipboard", "p1", "12"}, error);
  ASSERT_TRUE(clip);
  EXPECT_EQ((*clip)["text"], "12");  // texts stay texts
  auto restart = podsim::ctlRequest({"restart", "p1", "5000"}, error);
  ASSERT_TRUE(restart) << error;
  EXPECT_EQ(*restart, (Json{{"type", "ctl"}, {"command", "restart"}, {"pod", "p1"}, {"ms", 5000}}));
  auto added = podsim::ctlRequest({"add-pod", "p3", "tok3", "Phone 3"}, error);
  ASSERT_TRUE(added) << error;
  EXPECT_EQ(*added, (Json{{"type", "ctl"},
                          {"command", "add-pod"},
                          {"pod", "p3"},
                          {"token", "tok3"},
                          {"name", "Phone 3"}}));
  auto unnamed = podsim::ctlRequest({"add-pod", "p4", "tok4"}, error);
  ASSERT_TRUE(unnamed) << error;
  // An option that was not given is left out of the request, not sent as an empty text.
  EXPECT_FALSE(unnamed->contains("name"));
  auto turned = podsim::ctlRequest({"rotate", "p1", "1", "screen"}, error);
  ASSERT_TRUE(turned) << error;
  EXPECT_EQ(*turned, (Json{{"type", "ctl"},
                           {"command", "rotate"},
                           {"pod", "p1"},
                           {"value", 1},
                           {"part", "screen"}}));
  auto whole = podsim::ctlRequest({"rotate", "p1", "1"}, error);
  ASSERT_TRUE(whole) << error;
  EXPECT_FALSE(whole->contains("part"));

  // Covers too few and too many words, an unknown command, and numbers that are not wholly numeric
  // or out of range: "5x" must not pass as 5, and 99999999999 does not fit 32 bits.
  for (std::vector<std::string> bad :
       std::vector<std::vector<std::string>>{{},
                                             {"event"},
                                             {"event", "p1", "5"},
                                             {"event", "p1", "5x", "0"},
                                             {"rotate", "p1", "99999999999"},
                                             {"rotate", "p1", "1", "screen", "extra"},
                                             {"launch", "p1"},
                                             {"drop", "p1", "extra"},
                                             {"restart", "p1"},
                                             {"restart", "p1", "soon"},
                                             {"add-pod", "p3"},
                                             {"add-pod", "p3", "tok3", "Phone 3", "extra"}}) {
    EXPECT_FALSE(podsim::ctlRequest(bad, error));
  }
}

// Many phones' pacers share a few threads; each producer runs one call at a time, a paused
// pacer produces nothing, and none is called once stopped.
TEST(FramePacer, ManyPacersShareAFewThreadsAndStopCleanly) {
  constexpr int kPacers = 60;
  std::mutex mutex;
  std::condition_variable produced;
  std::set<std::thread::id> threads;
  // The pacer is the last member and so is destroyed first, while the counters its producer writes
  // to still exist.
  struct Counted {
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::unique_ptr<podsim::FramePacer> pacer;
  };
  // Sized once and never grown: the atomics cannot be moved, and each producer keeps a reference
  // to its element.
  std::vector<Counted> counted(kPacers);
  for (auto& each : counted) {
    each.pacer = std::make_unique<podsim::FramePacer>([&each, &mutex, &produced, &threads] {
      // fetch_add returns the value before the addition, so anything but 0 means another call for
      // the same pacer is still inside.
      if (each.inside.fetch_add(1) != 0) each.overlapped = true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // a while inside the call
      {
        // The count changes under the mutex the waiter holds while it checks; otherwise a
        // notification could fall between its check and its sleep and be lost.
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++each.calls;
      }
      each.inside.fetch_sub(1);
      produced.notify_all();
    });
    each.pacer->setRate(60);
    each.pacer->start();
  }
  // A started pacer stays paused until it is set running, which is why the odd ones must end with
  // 0 calls.
  for (int i = 0; i < kPacers; i += 2) counted[i].pacer->setRunning(true);  // the odd ones paused

  auto allProduced = [&] {
    for (int i = 0; i < kPacers; i += 2) {
      if (counted[i].calls.load() < 5) return false;
    }
    return true;
  };
  {
    std::unique_lock lock(mutex);
    // Five frames at 60 a second take under a tenth of a second; the 30 seconds only bound a hang.
    ASSERT_TRUE(produced.wait_for(lock, std::chrono::seconds(30), allProduced));
  }
  // One more pacer goes on after the others stop: the pool serves the due pacers in turn, so
  // once it has produced a few more frames, a stopped pacer still called would have been too.
  int sentinelCalls = 0;  // under `mutex`
  podsim::FramePacer sentinel([&] {
    {
      std::lock_guard lock(mutex);
      ++sentinelCalls;
    }
    produced.notify_all();
  });
  sentinel.setRate(60);
  sentinel.start();
  sentinel.setRunning(true);
  for (auto& each : counted) each.pacer->stop();
  std::vector<int> stopped;
  // Read after the stops have returned. A call still in progress at that point would raise the
  // count later and fail the comparison below.
  for (const auto& each : counted) stopped.push_back(each.calls.load());
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        produced.wait_for(lock, std::chrono::seconds(30), [&] { return sentinelCalls >= 5; }));
  }
  sentinel.stop();

  for (int i = 0; i < kPacers; ++i) {
    EXPECT_FALSE(counted[i].overlapped.load()) << i;
    EXPECT_EQ(counted[i].calls.load(), stopped[i]) << i << " produced after its stop";
    if (i % 2 == 1) {
      EXPECT_EQ(counted[i].calls.load(), 0) << i << " was paused";
    }
  }
  std::lock_guard lock(mutex);
  // The 30 running pacers together may have used at most four distinct threads; the lock is needed
  // because the producers fill this set.
  EXPECT_LE(threads.size(), 4u);
}

}  // namespace
