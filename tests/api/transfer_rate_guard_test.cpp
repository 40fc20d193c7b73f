// The minimum-rate guard of downloads and picture fetches, on a clock the test advances: a
// transfer that gets fewer than the minimum within the last window ends, wherever that window
// lies; one that keeps above it runs on.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "commons/network/transfer_rate_guard.h"
#include "fake_clock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(TransferRateGuard, EndsATransferOnceItsLastWindowBroughtLessThanTheMinimum) {
  const TransferRateGuard::Limits limits{.window = 8000ms, .minimumBytes = 1000};
  struct Case {
    const char* name;
    TransferRateGuard::Limits limits;
    std::function<qint64(milliseconds)> totalAt;  // bytes received by that time
    std::optional<milliseconds> endsAt;
  };
  const Case cases[] = {
      // 10 bytes a second, as a peer that trickles: the first full window tells.
      {"trickled from the start", limits, [](milliseconds t) { return t.count() / 100; }, 8000ms},
      // 200 bytes a second, 1600 a window: slow, but above the minimum.
      {"steady above the minimum", limits, [](milliseconds t) { return t.count() / 5; }, {}},
      // Everything in the first half second, then nothing: the window that no longer holds
      // the burst tells.
      {"fast, then stalled", limits, [](milliseconds t) { return t >= 500ms ? 5000 : 0; }, 9000ms},
      // Fast for a while, then a trickle that keeps the connection alive.
      {"fast, then trickled", limits,
       [](milliseconds t) { return t < 4000ms ? t.count() * 10 : 40000 + t.count() / 100; },
       13000ms},
      {"no minimum", {.window = 8000ms, .minimumBytes = 0}, [](milliseconds) { return 0; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::FakeClock clock;
    TransferRateGuard guard(c.limits);
    std::optional<milliseconds> ended;
    int reports = 0;
    guard.start([&] {
      ended = clock.now();
      ++reports;
    });
    for (milliseconds t = 0ms; t <= 40000ms; t += 250ms) {
      guard.progressed(c.totalAt(t));
      clock.advance(250ms);
    }
    EXPECT_EQ(ended, c.endsAt);
    EXPECT_LE(reports, 1);
    EXPECT_EQ(guard.isActive(), !c.endsAt && c.limits.minimumBytes > 0);
  }
}

}  // namespace
