// The least rate of the object store's transfers, as the client's other downloads have it: a
// request that moves fewer than 16 KiB (both ways together) within a minute ends as timed out,
// however steadily the store sends a byte now and then; one its caller pauses ends paused. The
// rate holds while a request's body goes and while its answer comes, not while the store works
// on it in between (a completion answered after minutes of blanks): then the stall time-out ends
// it, when no byte at all has come for that long, and so does a wait longer than the longest a
// store is given, which lasts until the whole answer has come unless that is a download's body.
// The transfers run against a loopback S3 server that trickles chosen reads, holds chosen parts,
// answers completions late or never ends chosen answers, with the window shortened to a few
// seconds.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "minimum_rate.h"
#include "obs_test_support.h"
#include "request_pace.h"
#include "transfer_limits.h"

namespace obs_test {
namespace {

using namespace std::chrono_literals;
using Clock = obs::MinimumRate::Clock;

TEST(RateFloor, EndsARequestThatMovesLessThanTheMinimumWithinAWindow) {
  // Eight seconds, 1000 bytes: each second a step of the window.
  const obs::MinimumRate eightSeconds{.window = 8s, .bytes = 1000};
  const obs::MinimumRate noWindow{.window = 0s, .bytes = 1000};
  using Samples = std::vector<std::pair<int, uint64_t>>;  // (second, bytes moved by then)
  const auto everySecond = [](int seconds, uint64_t perSecond, uint64_t first = 0) {
    Samples samples;
    for (int second = 0; second <= seconds; ++second) {
      samples.emplace_back(second, first + perSecond * static_cast<uint64_t>(second));
    }
    return samples;
  };
  Samples burst = {{0, 0}, {1, 0}, {2, 5000}};
  for (int second = 3; second <= 20; ++second) burst.emplace_back(second, 5000);
  const struct {
    const char* name;
    obs::MinimumRate rate;
    Samples samples;
    std::optional<int> endsAt;  // the second of the first turn that ends the request
  } cases[] = {
      {"nothing at all", eightSeconds, everySecond(20, 0), 8},
      {"a byte a second", eightSeconds, everySecond(20, 1), 8},
      {"the minimum in every window, steadily", eightSeconds, everySecond(40, 125), std::nullopt},
      {"a burst, then nothing for a window and a step", eightSeconds, burst, 11},
      {"a long silence after a burst, asked once",
       eightSeconds,
       {{0, 0}, {1, 99'000}, {30, 99'000}},
       30},
      {"a long silence, then the minimum",
       eightSeconds,
       {{0, 0}, {1, 99'000}, {30, 100'000}},
       std::nullopt},
      {"no window", noWindow, everySecond(40, 0), std::nullopt},
  };
  const Clock::time_point start{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    obs::RateFloor floor(c.rate, start);
    std::optional<int> endedAt;
    for (const auto& [second, moved] : c.samples) {
      if (!floor.keepsUp(moved, start + std::chrono::seconds(second))) {
        endedAt = second;
        break;
      }
    }
    EXPECT_EQ(endedAt, c.endsAt);
  }
  EXPECT_EQ(obs::RateFloor(obs::MinimumRate{}, start).failureText(),
            "Operation too slow. Less than 16384 bytes transferred the last 60 seconds");
}

TEST(RequestPace, HoldsTheRateWhileBytesAreMeantToFlowTheStallTimeOutAlwaysAndTheWaitItsLimit) {
  // A rate of 1000 bytes in eight seconds, a stall time-out of five seconds and a wait for the
  // whole answer of forty at most.
  const obs::MinimumRate eightSeconds{.window = 8s, .bytes = 1000};
  constexpr auto kLongestWait = 40s;
  using Verdict = obs::RequestPace::Verdict;
  using Stage = obs::RequestPace::Stage;
  struct Turn {
    int second;
    uint64_t moved;  // body bytes, both ways
    uint64_t seen;   // every byte
    Stage stage;
  };
  // The body (500 bytes) goes in the first second, then the store works on it.
  const auto working = [](int until, int blankEvery) {
    std::vector<Turn> turns = {{0, 0, 0, Stage::sending}, {1, 500, 700, Stage::waiting}};
    for (int second = 2; second <= until; ++second) {
      const uint64_t blanks = blankEvery > 0 ? static_cast<uint64_t>(second / blankEvery) : 0;
      turns.push_back({second, 500 + blanks, 700 + blanks, Stage::waiting});
    }
    return turns;
  };
  // The answer begins at 31 s and comes at the rate until `stops`.
  const auto answered = [&](Stage stage, int stops) {
    std::vector<Turn> turns = working(30, 1);
    for (int second = 31; second <= 60; ++second) {
      const uint64_t moved = 530 + 125 * static_cast<uint64_t>(std::min(second, stops) - 30);
      turns.push_back({second, moved, moved + 200, stage});
    }
    return turns;
  };
  // The answer comes a byte a second from 11 s on.
  const auto trickledAnswer = [&](Stage stage) {
    std::vector<Turn> turns = working(10, 1);
    for (int second = 11; second <= 40; ++second) {
      const auto bytes = static_cast<uint64_t>(second);
      turns.push_back({second, 500 + bytes, 700 + bytes, stage});
    }
    return turns;
  };
  // The store answers at 3 s, while the body still goes, and its answer comes at the rate.
  std::vector<Turn> earlyAnswer = {{0, 0, 0, Stage::sending}};
  for (int second = 1; second <= 60; ++second) {
    const auto bytes = 250 * static_cast<uint64_t>(second);
    earlyAnswer.push_back({second, bytes, bytes, second < 3 ? Stage::sending : Stage::answering});
  }
  std::vector<Turn> slowBody;
  for (int second = 0; second <= 20; ++second) {
    const auto bytes = static_cast<uint64_t>(second);
    slowBody.push_back({second, bytes, bytes, Stage::sending});
  }
  std::vector<Turn> stoppedReading = {{0, 0, 0, Stage::sending}, {1, 500, 500, Stage::sending}};
  for (int second = 2; second <= 20; ++second) {
    stoppedReading.push_back({second, 500, 500, Stage::sending});
  }
  const struct {
    const char* name;
    std::vector<Turn> turns;
    std::optional<std::pair<int, Verdict>> ends;  // the turn that ends the request, and why
  } cases[] = {
      {"the store works for a while, sending a blank a second", working(39, 1), {}},
      {"the store works, sending a blank every four seconds", working(39, 4), {}},
      // The wait began at the turn of the first second.
      {"the store works on, sending a blank a second",
       working(120, 1),
       {{41, Verdict::unanswered}}},
      {"the store works on, sending a blank every four seconds",
       working(120, 4),
       {{41, Verdict::unanswered}}},
      {"the store works and sends nothing", working(120, 0), {{6, Verdict::stalled}}},
      {"a download's body begins after long work and then stops",
       answered(Stage::downloading, 45),
       {{47, Verdict::tooSlow}}},
      {"a download's body begins after long work and comes at the rate",
       answered(Stage::downloading, 60),
       {}},
      {"a download's body comes a byte a second",
       trickledAnswer(Stage::downloading),
       {{19, Verdict::tooSlow}}},
      // A document is read whole within the wait, which began at the turn of the first second.
      {"a document begins after long work and comes at the rate",
       answered(Stage::answering, 60),
       {{41, Verdict::unanswered}}},
      {"a document comes a byte a second",
       trickledAnswer(Stage::answering),
       {{19, Verdict::tooSlow}}},
      {"a document begins while the body goes, and comes at the rate",
       earlyAnswer,
       {{43, Verdict::unanswered}}},
      {"the body goes a byte a second", slowBody, {{8, Verdict::tooSlow}}},
      {"the store stops reading the body", stoppedReading, {{6, Verdict::stalled}}},
  };
  const obs::RequestPace::Clock::time_point start{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    obs::RequestPace pace(eightSeconds, 5s, kLongestWait, start);
    std::optional<std::pair<int, Verdict>> ended;
    for (const Turn& turn : c.turns) {
      const Verdict verdict =
          pace.turn(turn.moved, turn.seen, turn.stage, start + std::chrono::seconds(turn.second));
      if (verdict != Verdict::goesOn) {
        ended = {turn.second, verdict};
        break;
      }
    }
    EXPECT_EQ(ended, c.ends);
  }
  const obs::RequestPace pace(obs::MinimumRate{}, 60s, obs::kLongestAnswerWait, start);
  EXPECT_EQ(pace.failureText(Verdict::stalled),
            "Operation too slow. Less than 1 bytes/sec transferred the last 60 seconds");
  EXPECT_EQ(pace.failureText(Verdict::tooSlow),
            "Operation too slow. Less than 16384 bytes transferred the last 60 seconds");
  EXPECT_EQ(pace.failureText(Verdict::unanswered),
            "Operation timed out after 300 seconds waiting for the answer");
}

// The clock of the rate, which a case may put ahead of the steady clock.
std::atomic<int64_t> gAheadMs{0};
Clock::time_point aheadOfNow() { return Clock::now() + std::chrono::milliseconds(gAheadMs.load()); }

class SlowStore : public ObsFixture {
 protected:
  // A window of a few seconds, the minimum as shipped.
  static constexpr auto kWindow = 3s;
  // Only bounds a hang, far under the shipped stall time-out (60 s), which a byte a second
  // never runs into anyway.
  static constexpr int kHangGuardMs = 45'000;

  void SetUp() override {
    _shipped = obs::minimumRate();
    _shippedWait = obs::longestAnswerWait();
    obs::minimumRate().window = kWindow;
    gAheadMs = 0;
    ObsFixture::SetUp();
  }
  void TearDown() override {
    ObsFixture::TearDown();
    obs::minimumRate() = _shipped;
    obs::longestAnswerWait() = _shippedWait;
  }

  // Stores a 64 KiB object under "files/<name>", whose reads from then on come a byte a second;
  // its key.
  std::string trickledObject(const std::string& name, uint64_t seed) {
    const std::string key = "files/" + name;
    EXPECT_TRUE(store(key, randomBytes(64u << 10, seed)));
    server->trickleRangesFrom({0}, 1000ms);
    return key;
  }

  // The one result of a transfer ended on the rate: timed out, told as its part's failure in
  // libcurl's words for a minimum rate.
  static void expectEndedOnTheRate(const TransferProbe& probe, const std::string& partFailure) {
    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_EQ(result.status, OBS_STATUS_TIMEOUT) << obs_get_status_name(result.status);
    EXPECT_EQ(result.message, partFailure +
                                  ": Operation too slow. Less than 16384 bytes transferred the "
                                  "last 3 seconds");
  }

  // Runs `transfer` on a thread of its own until `probe` has its result; past the hang guard it
  // is paused. The seconds it took, or nothing when it had to be paused.
  template <typename Transfer>
  std::optional<double> runUntilResult(Transfer transfer, TransferProbe& probe, int& pause) {
    const auto started = Clock::now();
    std::thread worker(std::move(transfer));
    const bool ended = waitUntil([&] { return !probe.results().empty(); }, kHangGuardMs);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!ended) __atomic_store_n(&pause, 1, __ATOMIC_RELAXED);
    worker.join();
    if (!ended) return std::nullopt;
    return seconds;
  }

  // Downloads the object into `target` as runUntilResult runs a transfer.
  std::optional<double> downloadUntilResult(const std::string& key, const std::string& target,
                                            TransferProbe& probe) {
    int pause = 0;
    const obs_download_file_configuration config = downloadConfig(target, &pause);
    return runUntilResult([&] { download(key, target, probe, &config); }, probe, pause);
  }

 private:
  obs::MinimumRate _shipped;
  std::chrono::milliseconds _shippedWait{};
};

TEST_F(SlowStore, ADownloadFedAByteASecondFailsWithinTheRateWindow) {
  const std::string key = trickledObject("slow.bin", 51);
  const std::string target = folder.file("slow.bin");
  TransferProbe probe;
  const std::optional<double> took = downloadUntilResult(key, target, probe);

  ASSERT_TRUE(took.has_value()) << "the download went on for " << kHangGuardMs << " ms";
  std::printf("[ timing   ] a download fed a byte a second ended after %.1f s (window %lld s)\n",
              *took, static_cast<long long>(kWindow.count()));
  expectEndedOnTheRate(probe, "Part 1 could not be downloaded");
  EXPECT_FALSE(fileExists(target));
}

// The store stops reading a part's body (the part is held): the upload's request moves nothing
// more, and fails on the rate instead of on the stall time-out a minute later.
TEST_F(SlowStore, AnUploadWhoseStoreStopsReadingFailsWithinTheRateWindow) {
  const std::string key = "files/held.bin";
  const std::string path = writeFile(folder.file("held.bin"), randomBytes(6u << 20, 52));
  server->holdUploadParts({1});
  int pause = 0;
  const obs_upload_file_configuration config = uploadConfig(path, &pause);
  TransferProbe probe;
  const std::optional<double> took =
      runUntilResult([&] { upload(path, key, probe, &config); }, probe, pause);
  server->release();

  ASSERT_TRUE(took.has_value()) << "the upload went on for " << kHangGuardMs << " ms";
  std::printf("[ timing   ] an upload whose store stopped reading ended after %.1f s\n", *took);
  expectEndedOnTheRate(probe, "Part 1 could not be uploaded");
}

// The store answers an upload's completion late. While it works on it, blanks now and then keep
// the upload going for as long as the longest wait allows, far longer than the rate's window (90
// s of them against the shipped minute are a window and a half here); silence ends it on the
// stall time-out.
TEST_F(SlowStore, ACompletionAnsweredLateEndsOnlyOnTheStallTimeOut) {
  using std::chrono::milliseconds;
  const milliseconds window = kWindow;
  const struct {
    const char* name;
    milliseconds late;        // how long the store works on the completion
    milliseconds blankEvery;  // a blank sent this often while it works; none when 0
    int stallSeconds;         // the stall time-out; the shipped one when 0
    bool stored;              // else it fails on the stall time-out
  } cases[] = {
      {"blanks for 90 s of the shipped minute", window * 3 / 2, 100ms, 0, true},
      // Under a byte a second, which libcurl's own stall time-out would take for none.
      {"blanks two seconds apart for five windows", window * 5, 2000ms, 4, true},
      {"nothing for three stall time-outs", 12s, 0ms, 4, false},
  };
  int seed = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->answerCompletionsLate(c.late, c.blankEvery);
    options.request_options.stall_timeout_seconds = c.stallSeconds;
    const std::string key = "files/late-" + std::to_string(seed) + ".bin";
    const std::string bytes = randomBytes(6u << 20, static_cast<uint64_t>(++seed));
    const std::string path = writeFile(folder.file(key), bytes);
    int pause = 0;
    const obs_upload_file_configuration config = uploadConfig(path, &pause);
    TransferProbe probe;
    const std::optional<double> took =
        runUntilResult([&] { upload(path, key, probe, &config); }, probe, pause);

    ASSERT_TRUE(took.has_value()) << "the upload went on for " << kHangGuardMs << " ms";
    std::printf("[ timing   ] %s: the upload ended after %.1f s (window %lld s)\n", c.name, *took,
                static_cast<long long>(kWindow.count()));
    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    if (c.stored) {
      EXPECT_EQ(result.status, OBS_STATUS_OK) << result.message;
      EXPECT_EQ(server->object(kBucket, key), bytes);
    } else {
      EXPECT_EQ(result.status, OBS_STATUS_TIMEOUT) << obs_get_status_name(result.status);
      EXPECT_EQ(result.message,
                "The upload could not be completed: Operation too slow. Less than 1 bytes/sec "
                "transferred the last " +
                    std::to_string(c.stallSeconds) + " seconds");
    }
  }
}

// The store never answers a part's read: it sends an interim "102 Processing" every fifth of a
// second instead. An interim reply shows no work, so the read ends as timed out on the stall
// time-out, or on the longest wait for an answer when that comes first; either way at once.
TEST_F(SlowStore, AReadAnsweredOnlyWithInterimRepliesEndsAsTimedOut) {
  const struct {
    const char* name;
    int stallSeconds;
    std::chrono::milliseconds longestWait;
    const char* failure;
  } cases[] = {
      {"the longest wait first", 30, 3s,
       "Operation timed out after 3 seconds waiting for the answer"},
      {"the stall time-out first", 3, 30s,
       "Operation too slow. Less than 1 bytes/sec transferred the last 3 seconds"},
  };
  const std::string key = "files/unanswered.bin";
  ASSERT_TRUE(store(key, randomBytes(64u << 10, 54)));
  server->answerRangesEndlessly({0}, test_support::S3Server::EndlessAnswer::processing, 200ms);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.request_options.stall_timeout_seconds = c.stallSeconds;
    obs::longestAnswerWait() = c.longestWait;
    const size_t before = server->journal().size();
    TransferProbe probe;
    const std::optional<double> took =
        downloadUntilResult(key, folder.file("unanswered.bin"), probe);

    ASSERT_TRUE(took.has_value()) << "the download went on for " << kHangGuardMs << " ms";
    const auto reads = server->journal(before);
    std::printf(
        "[ timing   ] a read answered only \"102 Processing\", %s: ended after %.1f s, "
        "%zu requests\n",
        c.name, *took, reads.size());
    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_EQ(result.status, OBS_STATUS_TIMEOUT) << obs_get_status_name(result.status);
    EXPECT_EQ(result.message, std::string("Part 1 could not be downloaded: ") + c.failure);
    // The object's size, then its one read: nothing is tried again.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].method, "HEAD");
    EXPECT_EQ(reads[1].method, "GET");
  }
}

// A read whose answer never ends, though it comes above the rate: an error in place of the part
// (a 503 with a document that goes on for ever) ends as timed out once the longest wait for the
// whole answer has passed, counted from the read having gone, or as a bad answer once it is
// longer than any the store sends; the part's own body, which the rate alone holds, goes on
// past that wait for as long as it keeps to the rate.
TEST_F(SlowStore, ARangedReadsAnswerIsReadWholeWithinTheLongestWaitUnlessItIsThePartsBody) {
  using test_support::S3Server;
  constexpr auto kLongestWait = 3s;
  // 10 KiB a second, above the rate (16 KiB in the window of three seconds).
  static constexpr S3Server::Endless kTrickledError{S3Server::EndlessAnswer::document, 100ms, 503,
                                                    1024};
  static constexpr S3Server::Endless kFloodedError{S3Server::EndlessAnswer::document, 1ms, 503,
                                                   64 << 10};
  const struct {
    const char* name;
    void (*answer)(S3Server& server);
    obs_status status;
    const char* failure;  // what ended the read; none for the body, which is stored
  } cases[] = {
      // 20 KiB a second for 128 KiB: twice the longest wait. First, as the server's endless
      // answers, once asked for, come before its trickles.
      {"whose body comes at 20 KiB a second for twice the longest wait",
       [](S3Server& server) { server.trickleRangesFrom({0}, 100ms, 2048); }, OBS_STATUS_OK,
       nullptr},
      {"answered 503 and then 10 KiB a second without end",
       [](S3Server& server) { server.answerRangesEndlessly({0}, kTrickledError); },
       OBS_STATUS_TIMEOUT, "Operation timed out after 3 seconds waiting for the answer"},
      {"answered 503 and then an answer without end, as fast as it goes",
       [](S3Server& server) { server.answerRangesEndlessly({0}, kFloodedError); },
       OBS_STATUS_BAD_RESPONSE, "The answer is longer than 1048576 bytes"},
  };
  obs::longestAnswerWait() = kLongestWait;
  const std::string key = "files/answered.bin";
  const std::string bytes = randomBytes(128u << 10, 55);
  ASSERT_TRUE(store(key, bytes));
  int read = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.answer(*server);
    const std::string target = folder.file("answered-" + std::to_string(++read) + ".bin");
    TransferProbe probe;
    const std::optional<double> took = downloadUntilResult(key, target, probe);

    ASSERT_TRUE(took.has_value()) << "the download went on for " << kHangGuardMs << " ms";
    std::printf("[ timing   ] a read %s: ended after %.1f s (longest wait %lld s)\n", c.name, *took,
                static_cast<long long>(kLongestWait.count()));
    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_EQ(result.status, c.status) << result.message;
    if (c.failure != nullptr) {
      EXPECT_EQ(result.message, std::string("Part 1 could not be downloaded: ") + c.failure);
      EXPECT_FALSE(fileExists(target));
    } else {
      EXPECT_EQ(readFile(target), bytes);
      // Not ended by the wait, which it outlasted.
      EXPECT_GT(*took, std::chrono::duration<double>(kLongestWait).count());
    }
  }
}

// Paused after its read fell below the rate, before the rate was next looked at: the download
// ends paused, resumable, and is not failed.
TEST_F(SlowStore, APausedDownloadEndsPausedThoughItFellBelowTheRate) {
  obs::minimumRate().now = &aheadOfNow;
  const std::string key = trickledObject("paused.bin", 53);
  const std::string target = folder.file("paused.bin");
  int pause = 0;
  const obs_download_file_configuration config = downloadConfig(target, &pause);
  TransferProbe probe;
  std::thread downloader([&] { download(key, target, probe, &config); });
  // The read is under way: its first byte has come.
  const bool reading = waitUntil([&] { return !probe.progress().empty(); }, kHangGuardMs);
  __atomic_store_n(&pause, 1, __ATOMIC_RELAXED);
  gAheadMs = 10 * std::chrono::milliseconds(kWindow).count();
  const bool ended = waitUntil([&] { return !probe.results().empty(); }, kHangGuardMs);
  downloader.join();

  ASSERT_TRUE(reading);
  ASSERT_TRUE(ended);
  ASSERT_EQ(probe.results().size(), 1u);
  EXPECT_EQ(probe.results()[0].status, OBS_STATUS_PAUSED) << probe.results()[0].message;
  EXPECT_TRUE(fileExists(downloadCheckpointPath(key, target)));
}

}  // namespace
}  // namespace obs_test
