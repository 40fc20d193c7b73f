// Long answers that arrive slowly beside a short call, through the client the screens use: two
// answers announced at 64 MiB and trickled a byte at a time (from their first byte, after their
// first 2 MiB, or after nearly all of it), or two unannounced 12 MB answers on a slow but steady
// link, while a short call asks a service that answers at once. The long answers hold room for
// what has arrived, so that both go on side by side, and the short call has room of its own: it
// is answered within a few seconds, not when the long answers end or fail, even once they have
// filled all the room long answers may hold.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/network/app_exception.h"
#include "commons/network/http/answer_memory.h"
#include "commons/network/http/http.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace {

using namespace std::chrono_literals;
using fault_test::LongAnswerServer;
using Framing = LongAnswerServer::Framing;
using Pace = LongAnswerServer::Pace;

constexpr double kMiB = 1024.0 * 1024.0;
// The call's deadline, which a trickled answer runs into: the short call must not wait for it.
constexpr auto kDeadline = 90s;
// A few seconds for an answer the service gives at once, generous for a slow, busy machine: far
// under the deadline, and under half the time the steady link still needs for the long answers.
constexpr auto kFewSeconds = 20s;
// Only bounds a hang: each wait below ends on its event.
constexpr int kHangGuardMs = 120'000;

// What one call brought back: its failure as a screen shows it, or the answer's "data".
struct Outcome {
  QString failure;
  std::optional<Json> data;
};

QCoro::Task<Outcome> call(std::string url) {
  Outcome outcome;
  try {
    auto asking = Http::instance().get(QString::fromStdString(url));
    const Json answer = co_await std::move(asking);
    if (answer.is_object() && answer.contains("data")) outcome.data = answer.at("data");
  } catch (const HttpTransportException& failure) {
    outcome.failure = failure.cause() ? failure.cause()->toString() : QStringLiteral("<none>");
  }
  co_return outcome;
}

class SlowAnswers : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    Http::instance().setTimeouts({.connect = 5s, .idle = 60s, .total = kDeadline});
  }
  void TearDown() override { Http::instance().setTimeouts({}); }

  test_support::TempAppDir app;
};

TEST_F(SlowAnswers, AShortCallIsAnsweredWithinAFewSecondsWhileTwoLongAnswersArriveSlowly) {
  const std::string list = R"({"code":200,"msg":"","data":[)";
  const std::string item = "\"" + std::string(1000, 'x') + "\",";
  const struct {
    const char* name;
    LongAnswerServer::Body body;
    Framing framing;
    Pace pace;
    // Sent by each long answer before the short call is made, when the long answers also hold
    // room for both their bursts, or one of them waits for room and they hold room for one burst
    // and this.
    std::int64_t sentFirst;
  } cases[] = {
      {"announced at 64 MiB, a byte at a time",
       LongAnswerServer::endlessText(64LL << 20),
       Framing::announced,
       {.burst = 0, .piece = 1, .pause = 20ms},
       64},
      {"announced at 64 MiB, 2 MiB at once and then a byte at a time",
       LongAnswerServer::endlessText(64LL << 20),
       Framing::announced,
       {.burst = 2LL << 20, .piece = 1, .pause = 20ms},
       (2LL << 20) + 64},
      // Together more than long answers may hold: the one that gets ahead takes all of its
      // length, the other what is left of the long room.
      {"announced at 64 MiB, 63 MiB at once and then a byte at a time",
       LongAnswerServer::endlessText(64LL << 20),
       Framing::announced,
       {.burst = 63LL << 20, .piece = 1, .pause = 20ms},
       32LL << 20},
      // 180 kB a second; each answer is well under way (4.5 MiB) when the short call is made.
      {"unannounced 12 MB on a slow steady link",
       {{list, 1}, {item, 12'000}, {R"("x"]})", 1}},
       Framing::chunked,
       {.burst = 0, .piece = 18'000, .pause = 100ms},
       (9LL << 20) / 2},
  };
  fault_test::Figures figures{"a short call beside two long answers arriving slowly", 0, 0, 0,
                              "short calls held back"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LongAnswerServer shortAnswer({{R"({"code":200,"msg":"","data":"ok"})", 1}}, Framing::announced);
    std::vector<std::unique_ptr<LongAnswerServer>> slow;
    std::vector<QCoro::Task<Outcome>> longCalls;
    for (int i = 0; i < 2; ++i) {
      slow.push_back(std::make_unique<LongAnswerServer>(c.body, c.framing, c.pace));
      longCalls.push_back(call(slow.back()->baseUrl() + "/api/userProduct/list"));
    }
    // Under way, and as far as the room lets them go: both long answers hold their bursts, or
    // one waits for room beside the other. A long answer that ends instead (refused room) never
    // gets there.
    const auto asFarAsTheyGo = [&] {
      for (const auto& server : slow) {
        if (server->bodyBytesWritten() < c.sentFirst) return false;
      }
      const AnswerMemory& memory = *AnswerMemory::process();
      const qint64 held = memory.held();
      return held >= 2 * c.pace.burst ||
             (memory.waiting() > 0 && held >= c.pace.burst + c.sentFirst);
    };
    const auto longCallEnded = [&] { return longCalls[0].isReady() || longCalls[1].isReady(); };
    (void)QTest::qWaitFor([&] { return asFarAsTheyGo() || longCallEnded(); }, kHangGuardMs);
    const bool underWay = asFarAsTheyGo();
    const double sentByLong[] = {double(slow[0]->bodyBytesWritten()) / kMiB,
                                 double(slow[1]->bodyBytesWritten()) / kMiB};
    const qint64 heldByLong = AnswerMemory::process()->held();

    ++figures.injected;
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome answered = test_support::runTask(call(shortAnswer.baseUrl() + "/api/user/info"));
    const qint64 took = elapsed.elapsed();
    const bool inTime = answered.failure.isEmpty() && answered.data == Json("ok") &&
                        std::chrono::milliseconds(took) < kFewSeconds;
    if (inTime) {
      ++figures.survived;
    } else {
      ++figures.lost;
    }
    std::printf(
        "[ timing   ] %s: the short call was answered in %.3f s (%s); the long answers "
        "held %.1f MiB of room\n",
        c.name, double(took) / 1000.0,
        answered.failure.isEmpty() ? "whole" : answered.failure.toUtf8().constData(),
        double(heldByLong) / kMiB);
    std::fflush(stdout);

    // The long answers end with their servers; they were never the case's concern.
    slow.clear();
    for (auto& longCall : longCalls) test_support::runTask(std::move(longCall));

    ASSERT_TRUE(underWay) << "the long answers never got under way: they sent " << sentByLong[0]
                          << " and " << sentByLong[1] << " MiB";
    EXPECT_EQ(answered.failure, QString());
    EXPECT_EQ(answered.data, Json("ok"));
    EXPECT_LT(std::chrono::milliseconds(took), kFewSeconds);
  }
  figures.report();
  EXPECT_EQ(AnswerMemory::process()->held(), 0);
}

}  // namespace
