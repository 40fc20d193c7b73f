// The slots of picture fetches: a few at a time from each origin, one origin's full slots holding
// up no other, and the next slot of an origin going to a picture on screen before the row icons
// that asked first; each origin's line in that order whatever order they ask in, and a long line
// at one origin costing the others nothing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>

#include "commons/widgets/picture_fetch_slots.h"
#include "offscreen_app.h"

namespace {

// Generous: a sanitised build on a busy machine. Only a hang guard.
constexpr int kSlotWaitMs = 60000;

TEST(PictureFetchSlots, EachOriginHasItsOwnFewAndPicturesOnScreenTakeTheNextFirst) {
  test_support::offscreenApplication();
  PictureFetchSlots fetchSlots(2);
  const QUrl slow("http://127.0.0.1:8001/icons/a.png");
  const QUrl other("http://127.0.0.1:8002/icons/b.png");
  std::vector<std::string> granted;  // in the order they came
  auto note = [&granted](const char* name) {
    return [&granted, name] { granted.push_back(name); };
  };

  PictureFetchSlots::Slot first = fetchSlots.ask(slow, false, note("first"));
  PictureFetchSlots::Slot second = fetchSlots.ask(slow, false, note("second"));
  PictureFetchSlots::Slot icon = fetchSlots.ask(slow, false, note("icon"));
  PictureFetchSlots::Slot elsewhere = fetchSlots.ask(other, false, note("elsewhere"));
  EXPECT_TRUE(granted.empty()) << "a slot was given within the call";
  ASSERT_TRUE(QTest::qWaitFor([&] { return granted.size() == 3; }, kSlotWaitMs));
  // The origin's two slots taken, the third waits; the other origin is not held up by it.
  EXPECT_EQ(granted, (std::vector<std::string>{"first", "second", "elsewhere"}));
  EXPECT_EQ(fetchSlots.holding(slow), 2);
  EXPECT_EQ(fetchSlots.holding(other), 1);
  EXPECT_EQ(fetchSlots.waiting(), 1);

  // A banner on screen asks after the icon, and gets the next slot of the origin before it.
  PictureFetchSlots::Slot banner = fetchSlots.ask(slow, true, note("banner"));
  first.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return granted.size() == 4; }, kSlotWaitMs));
  EXPECT_EQ(granted.back(), "banner");
  // An icon that gives up its place in line is passed over: the next to ask gets the slot.
  icon.reset();
  second.reset();
  PictureFetchSlots::Slot late = fetchSlots.ask(slow, false, note("late"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return granted.size() == 5; }, kSlotWaitMs));
  EXPECT_EQ(granted, (std::vector<std::string>{"first", "second", "elsewhere", "banner", "late"}));
  EXPECT_EQ(fetchSlots.holding(slow), 2);
  EXPECT_EQ(fetchSlots.waiting(), 0);
  banner.reset();
  late.reset();
  elsewhere.reset();
  EXPECT_EQ(fetchSlots.holding(slow), 0);
  EXPECT_EQ(fetchSlots.holding(other), 0);
}

// Whatever order they ask in, each origin hands out its slots to the pictures on screen first,
// then to the others, each kind in the order asked; a place given up is passed over, and one
// origin's line is not another's. Checked against that rule worked out apart, with one slot an
// origin handed on one at a time.
TEST(PictureFetchSlots, EachOriginsLineIsOnScreenFirstThenInTheOrderAsked) {
  test_support::offscreenApplication();
  PictureFetchSlots fetchSlots(1);
  constexpr int kOrigins = 3;
  constexpr int kAsks = 90;
  const auto originUrl = [](int origin, int i) {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/icons/%2.png").arg(8100 + origin).arg(i));
  };
  // Each origin's slot held first, so that everything after waits in line.
  std::vector<PictureFetchSlots::Slot> held;
  int heldGranted = 0;
  for (int origin = 0; origin < kOrigins; ++origin) {
    held.push_back(fetchSlots.ask(originUrl(origin, -1), true, [&heldGranted] { ++heldGranted; }));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return heldGranted == kOrigins; }, kSlotWaitMs));

  struct Asked {
    int origin;
    bool onScreen;
    bool givenUp;
  };
  std::vector<Asked> asks;
  std::vector<PictureFetchSlots::Slot> places;
  std::vector<std::vector<int>> granted(kOrigins);  // by origin, in the order granted
  quint32 seed = 12345;
  for (int i = 0; i < kAsks; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const Asked ask{.origin = int(seed >> 8) % kOrigins,
                    .onScreen = ((seed >> 20) & 1u) != 0,
                    .givenUp = (seed >> 24) % 7 == 0};
    asks.push_back(ask);
    places.push_back(fetchSlots.ask(originUrl(ask.origin, i), ask.onScreen,
                                    [&granted, ask, i] { granted[ask.origin].push_back(i); }));
  }
  for (int i = 0; i < kAsks; ++i) {
    if (asks[i].givenUp) places[i].reset();
  }
  std::vector<std::vector<int>> expected(kOrigins);
  for (int onScreen = 1; onScreen >= 0; --onScreen) {
    for (int i = 0; i < kAsks; ++i) {
      if (!asks[i].givenUp && int(asks[i].onScreen) == onScreen) {
        expected[asks[i].origin].push_back(i);
      }
    }
  }
  // Each origin's slot handed on, one grant at a time.
  for (int origin = 0; origin < kOrigins; ++origin) {
    SCOPED_TRACE(origin);
    held[origin].reset();
    for (std::size_t n = 1; n <= expected[origin].size(); ++n) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return granted[origin].size() == n; }, kSlotWaitMs));
      EXPECT_EQ(fetchSlots.holding(originUrl(origin, 0)), 1);
      places[granted[origin].back()].reset();
    }
    EXPECT_EQ(granted[origin], expected[origin]);
  }
  EXPECT_EQ(fetchSlots.waiting(), 0);
}

// A long line at an origin whose slots are all taken costs the other origins nothing: beside a
// hundred thousand pictures waiting there, on screen, as many pictures of a hundred other origins
// each get a slot, a hundred a turn of the event loop, while places in the long line are given
// up. A line walked at each ask or each slot handed out would take hours here; the bound is only
// a guard against that hang.
TEST(PictureFetchSlots, ALongLineAtOneOriginCostsTheOthersNothing) {
  test_support::offscreenApplication();
  constexpr int kWaiting = 100'000;
  constexpr int kOthers = 100;
  constexpr int kRounds = 1'000;
  // Generous: the case takes a few seconds in a sanitised build. Checked between steps, each of
  // which would take many seconds with a walked line.
  constexpr int kLineBoundMs = 120'000;
  const QDeadlineTimer guard(kLineBoundMs);
  PictureFetchSlots fetchSlots(1);
  const QUrl full("http://127.0.0.1:8200/banners/0.png");
  int fullGranted = 0;
  PictureFetchSlots::Slot holder = fetchSlots.ask(full, true, [&fullGranted] { ++fullGranted; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return fullGranted == 1; }, kSlotWaitMs));
  std::vector<PictureFetchSlots::Slot> line;
  line.reserve(kWaiting);
  for (int i = 0; i < kWaiting; ++i) {
    line.push_back(fetchSlots.ask(full, true, [&fullGranted] { ++fullGranted; }));
    if (i % 1'000 == 0) {
      ASSERT_FALSE(guard.hasExpired()) << i << " of " << kWaiting << " in line within the guard";
    }
  }
  std::vector<QUrl> others;
  for (int k = 0; k < kOthers; ++k) {
    others.emplace_back(QStringLiteral("http://127.0.0.1:%1/icons/a.png").arg(8300 + k));
  }
  int granted = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<PictureFetchSlots::Slot> asked;
    for (const QUrl& other : others) {
      asked.push_back(fetchSlots.ask(other, true, [&granted] { ++granted; }));
    }
    line[std::size_t(round) * (kWaiting / kRounds)].reset();
    const int wanted = (round + 1) * kOthers;
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted == wanted; }, kSlotWaitMs));
    ASSERT_FALSE(guard.hasExpired()) << round << " of " << kRounds << " rounds within the guard";
  }
  EXPECT_EQ(fullGranted, 1) << "the full origin's line moved";
  EXPECT_EQ(fetchSlots.waiting(), kWaiting - kRounds);
  EXPECT_EQ(fetchSlots.holding(full), 1);
}

}  // namespace
