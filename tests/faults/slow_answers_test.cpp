// Long answers that arrive slowly beside a short call, through the client the screens use: two
// answers announced at 64 MiB and trickled a byte at a time (from their first byte, or after
// their first 2 MiB), or two unannounced 12 MB answers on a slow but steady link, while a short
// call asks a service that answers at once. The long answers hold room for what has arrived, and
// the short call has room of its own: it is answered within a few seconds, not when the long
// answers end or fail.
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
    std::int64_t sentFirst;  // by each long answer before the short call is made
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
    const bool underWay = QTest::qWaitFor(
        [&] {
          return slow[0]->bodyBytesWritten() >= c.sentFirst &&
                 slow[1]->bodyBytesWritten() >= c.sentFirst;
        },
        kHangGuardMs);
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

    ASSERT_TRUE(underWay) << "the long answers never got under way";
    EXPECT_EQ(answered.failure, QString());
    EXPECT_EQ(answered.data, Json("ok"));
    EXPECT_LT(std::chrono::milliseconds(took), kFewSeconds);
  }
  figures.report();
  EXPECT_EQ(AnswerMemory::process()->held(), 0);
}

}  // namespace
