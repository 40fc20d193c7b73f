// The slots of picture fetches: a few at a time from each origin, one origin's full slots holding
// up no other, and the next slot of an origin going to a picture on screen before the row icons
// that asked first.
#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>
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

}  // namespace
