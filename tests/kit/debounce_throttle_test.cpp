// Debounce and throttle by text key on the fake clock: replacing calls, independent keys,
// cancelling, re-arming from inside an action, and keys left behind by a replaced clock.
#include <vector>

#include "commons/utils/debounce_throttle.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;

// Keys outlive a single test because Debounce and Throttle are used through static calls, so each
// key used here is cancelled before the base class tears down. Waiting actions capture the fixture
// and must not outlast it.
class DebounceThrottleTest : public KitTest {
 protected:
  void TearDown() override {
    for (const char* key : {"a", "b", "again"}) {
      Debounce::cancel(key);
      Throttle::cancel(key);
    }
    KitTest::TearDown();
  }

  std::vector<std::pair<long, QString>> runs;  // (time, what ran)
  void record(const QString& what) { runs.emplace_back(long(clock.now().count()), what); }
};

TEST_F(DebounceThrottleTest, LaterCallUnderAKeyReplacesTheWaitingOneOnlyUnderThatKey) {
  Debounce::debounce("a", 200ms, [this] { record("a1"); });
  advance(150ms);
  // Restarts the full wait at 150 ms, so a2 is due at 350 and a1, due at 200, never runs.
  Debounce::debounce("a", 200ms, [this] { record("a2"); });
  Debounce::debounce("b", 200ms, [this] { record("b1"); });
  EXPECT_TRUE(Debounce::isPending("a"));
  EXPECT_EQ(Debounce::count(), 2);
  // Stops at 349 ms, well past a1's old due time and one short of a2's.
  advance(199ms);
  EXPECT_TRUE(runs.empty());
  advance(1ms);
  EXPECT_EQ(runs, (std::vector<std::pair<long, QString>>{{350, "a2"}, {350, "b1"}}));
  EXPECT_FALSE(Debounce::isPending("a"));
  EXPECT_EQ(Debounce::count(), 0);
}

TEST_F(DebounceThrottleTest, CancelDropsTheWaitingCallAndAnActionMayUseItsKeyAgain) {
  Debounce::debounce("a", 100ms, [this] { record("dropped"); });
  Debounce::cancel("a");
  advance(500ms);
  EXPECT_TRUE(runs.empty());

  Debounce::debounce("again", 100ms, [this] {
    record("first");
    // Arming the key from inside its own action only works if the key is freed before the action
    // runs. The second call counts from the first one's due time: 600 + 100 = 700.
    Debounce::debounce("again", 100ms, [this] { record("second"); });
  });
  advance(250ms);
  EXPECT_EQ(runs, (std::vector<std::pair<long, QString>>{{600, "first"}, {700, "second"}}));
}

TEST_F(DebounceThrottleTest, ThrottleRunsTheFirstCallAndDropsOthersUntilItsWindowEnds) {
  std::vector<bool> ran;
  ran.push_back(Throttle::throttle(
      "a", 300ms, [this] { record("1"); }, [this] { record("end"); }));
  advance(100ms);
  ran.push_back(Throttle::throttle("a", 300ms, [this] { record("2"); }));
  ran.push_back(Throttle::throttle("b", 300ms, [this] { record("b"); }));
  EXPECT_TRUE(Throttle::isThrottled("a"));
  // Reaches 300 ms, the end of a's window. The end action runs before the next call is made, hence
  // "end" ahead of "3" at the same time.
  advance(200ms);
  EXPECT_FALSE(Throttle::isThrottled("a"));
  ran.push_back(Throttle::throttle("a", 300ms, [this] { record("3"); }));
  EXPECT_EQ(ran, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(runs, (std::vector<std::pair<long, QString>>{
                      {0, "1"}, {100, "b"}, {300, "end"}, {300, "3"}}));
}

TEST(DebounceAcrossClocks, AKeyLeftWaitingOnAReplacedClockIsNotPendingAndIsReplacedCleanly) {
  std::vector<QString> runs;
  {
    test_support::FakeClock old;
    Debounce::debounce("a", 100ms, [&] { runs.push_back("old"); });
  }
  // A new clock may live where the old one did: the old timer id must not touch its timers.
  test_support::FakeClock clock;
  // Due at 50 ms on the new clock; cancelling by the stale timer id could remove this one instead.
  clock.schedule(50ms, [&] { runs.push_back("unrelated"); });
  EXPECT_FALSE(Debounce::isPending("a"));
  Debounce::debounce("a", 100ms, [&] { runs.push_back("new"); });
  clock.advance(200ms);
  EXPECT_EQ(runs, (std::vector<QString>{"unrelated", "new"}));
}

}  // namespace
