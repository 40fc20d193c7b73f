// The UI clock: the hand-driven clock's order, timers that repeat, stop or die, animations on
// it, and the real clock's timers on the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <string>
#include <vector>

#include "commons/utils/clock_animation.h"
#include "commons/utils/clock_timer.h"
#include "fake_clock.h"
#include "offscreen_app.h"

using namespace std::chrono_literals;

TEST(FakeClock, RunsDueCallbacksInTimeOrderIncludingOnesScheduledOnTheWay) {
  test_support::FakeClock clock;
  std::vector<std::pair<int, long>> runs;
  const auto record = [&](int name) { runs.emplace_back(name, long(clock.now().count())); };
  clock.schedule(300ms, [&] { record(3); });
  clock.schedule(100ms, [&] {
    record(1);
    clock.schedule(50ms, [&] { record(2); });  // due at 150, inside the same advance
  });
  const Clock::TimerId dropped = clock.schedule(200ms, [&] { record(99); });
  clock.schedule(300ms, [&] { record(4); });  // same time as 3, scheduled later
  clock.cancel(dropped);

  clock.advance(299ms);
  EXPECT_EQ(runs, (std::vector<std::pair<int, long>>{{1, 100}, {2, 150}}));
  clock.advance(1ms);
  EXPECT_EQ(runs, (std::vector<std::pair<int, long>>{{1, 100}, {2, 150}, {3, 300}, {4, 300}}));
  EXPECT_EQ(clock.now(), 300ms);
  EXPECT_EQ(clock.pending(), 0);
}

TEST(ClockTimer, RepeatsUntilStoppedAndIsCancelledWhenDestroyed) {
  test_support::FakeClock clock;
  int ticks = 0;
  ClockTimer timer;
  timer.start(
      1s,
      [&] {
        if (++ticks == 3) timer.stop();
      },
      true);
  clock.advance(10s);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.isActive());

  int fired = 0;
  {
    ClockTimer scoped;
    scoped.start(1s, [&] { ++fired; });
  }
  // A timer whose callback destroys it.
  auto* selfDestroying = new ClockTimer();
  selfDestroying->start(
      1s,
      [&] {
        delete selfDestroying;
        ++fired;
      },
      true);
  clock.advance(5s);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock.pending(), 0);
}

TEST(ClockAnimation, ReportsEasedValuesAndEndsExactlyAtOne) {
  test_support::FakeClock clock;
  std::vector<double> values;
  bool finished = false;
  ClockAnimation animation;
  animation.start(
      200ms, QEasingCurve::Linear, [&](double value) { values.push_back(value); },
      [&] { finished = true; });
  EXPECT_EQ(values.front(), 0.0);
  clock.advance(96ms);
  EXPECT_NEAR(values.back(), 0.48, 1e-9);
  EXPECT_FALSE(finished);
  clock.advance(200ms);
  EXPECT_TRUE(finished);
  EXPECT_EQ(values.back(), 1.0);
  EXPECT_FALSE(animation.isRunning());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST(RealClock, RunsTimersOnTheEventLoopAndHonoursCancel) {
  test_support::offscreenApplication();
  Clock& clock = Clock::instance();
  std::vector<std::string> ran;
  // Scheduled later-first: they run in the order they fall due, and the cancelled one never.
  // The later one falls due well after the other, however long a loaded machine takes between
  // the two calls.
  clock.schedule(500ms, [&] { ran.push_back("500 ms"); });
  const Clock::TimerId cancelled = clock.schedule(0ms, [&] { ran.push_back("cancelled"); });
  clock.schedule(1ms, [&] { ran.push_back("1 ms"); });
  clock.cancel(cancelled);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 2; }, 30000));
  EXPECT_EQ(ran, (std::vector<std::string>{"1 ms", "500 ms"}));
}
