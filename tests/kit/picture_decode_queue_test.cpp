// The pictures' own decoding queue over real worker threads: bytes beyond its budget are not
// queued, their owners wait for room in the order they asked (pictures on screen first) and get
// it as decodings end, a decoding whose owner let go of it before it started never starts, room
// kept for bytes on their way grows only within the budget and only while every room could still
// grow to its most and end, one after the other, those on screen first (a growth that cannot be
// given lets the next one go first) while the others hold theirs, off-screen pictures leave a
// share of the budget to those on screen, and a decoding that throws gives a null picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "commons/widgets/picture_decode_queue.h"
#include "commons/widgets/picture_decoding.h"
#include "offscreen_app.h"
#include "png_bytes.h"

namespace {

// Generous: a sanitised build on a busy machine. Only a hang guard.
constexpr int kDecodeWaitMs = 60000;
constexpr qint64 kKiB = 1024;

// A 40 × 20 picture of one colour, as PNG bytes.
QByteArray pictureOf(Qt::GlobalColor colour) {
  QImage drawn(40, 20, QImage::Format_ARGB32);
  drawn.fill(colour);
  return test_support::pngBytes(drawn);
}

TEST(PictureDecodeQueue, BytesBeyondItsBudgetWaitInTurnAndADecodingLetGoNeverStarts) {
  test_support::offscreenApplication();
  PictureDecodeQueue queue(10 * kKiB, 1);
  const QByteArray picture = pictureOf(Qt::darkCyan);
  const QByteArray fourKiB(4 * kKiB, 'x');  // no picture: decoded as none

  std::vector<std::string> decoded;  // in the order they came
  QSize pictureSize;
  auto note = [&decoded](const char* name) {
    return [&decoded, name](const QImage&) { decoded.push_back(name); };
  };

  // The only thread takes the first at once; the next two wait their turn in the queue.
  PictureDecodeQueue::Claim first = queue.decode(picture, QSize(20, 20), [&](const QImage& image) {
    decoded.push_back("first");
    pictureSize = image.size();
  });
  PictureDecodeQueue::Claim second = queue.decode(fourKiB, QSize(20, 20), note("second"));
  PictureDecodeQueue::Claim third = queue.decode(fourKiB, QSize(20, 20), note("third"));
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(queue.started(), 1);
  EXPECT_EQ(queue.queued(), 2);
  EXPECT_EQ(queue.heldBytes(), picture.size() + 8 * kKiB);

  // Beyond the budget: not taken, nothing held for it.
  EXPECT_FALSE(queue.decode(fourKiB, QSize(20, 20), note("refused")));
  EXPECT_FALSE(queue.takeRoom(4 * kKiB));
  std::optional<PictureDecodeQueue::Claim> room;
  PictureDecodeQueue::Claim wait = queue.waitForRoom(
      4 * kKiB, [&room](PictureDecodeQueue::Claim made) { room = std::move(made); });
  // Small enough to fit, but one waits before it.
  EXPECT_FALSE(queue.decode(QByteArray(1, 'x'), QSize(20, 20), note("behind")));
  EXPECT_FALSE(queue.takeRoom(1));
  EXPECT_EQ(queue.waiting(), 1);
  EXPECT_EQ(queue.heldBytes(), picture.size() + 8 * kKiB);

  // The third's owner lets go before its turn: dropped, its room made for the one waiting.
  third.reset();
  EXPECT_EQ(queue.queued(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return room.has_value(); }, kDecodeWaitMs));
  EXPECT_EQ(queue.waiting(), 0);
  PictureDecodeQueue::Claim fourth =
      queue.decode(std::move(*room), fourKiB, QSize(20, 20), note("fourth"));
  ASSERT_TRUE(fourth);

  ASSERT_TRUE(QTest::qWaitFor([&] { return decoded.size() == 3; }, kDecodeWaitMs));
  EXPECT_EQ(decoded, (std::vector<std::string>{"first", "second", "fourth"}));
  EXPECT_EQ(pictureSize, QSize(20, 10));
  EXPECT_EQ(queue.started(), 3) << "a decoding let go of before its turn started";
  EXPECT_EQ(queue.heldBytes(), 0);
}

TEST(PictureDecodeQueue, PicturesOnScreenGoFirstAndRoomGrowsOnlyWithinTheBudget) {
  test_support::offscreenApplication();
  using Priority = PictureDecodeQueue::Priority;
  PictureDecodeQueue queue(10 * kKiB, 1);
  std::vector<std::string> served;  // in the order they came
  std::vector<PictureDecodeQueue::Claim> rooms;
  auto roomFor = [&](const char* name) {
    return [&served, &rooms, name](PictureDecodeQueue::Claim room) {
      served.push_back(name);
      rooms.push_back(std::move(room));
    };
  };

  // Room for bytes on their way grows while the rest fits, shrinks at any time.
  PictureDecodeQueue::Claim fetch = queue.takeRoom(2 * kKiB);
  ASSERT_TRUE(fetch);
  EXPECT_TRUE(queue.resize(fetch, 6 * kKiB));
  PictureDecodeQueue::Claim others = queue.takeRoom(4 * kKiB);
  ASSERT_TRUE(others);
  EXPECT_FALSE(queue.resize(fetch, 7 * kKiB));
  EXPECT_EQ(queue.roomBytes(fetch), 6 * kKiB);
  EXPECT_TRUE(queue.resize(fetch, 5 * kKiB));
  EXPECT_EQ(queue.heldBytes(), 9 * kKiB);

  // In line: a row icon, the fetch's growth, then a picture on screen, which goes first.
  PictureDecodeQueue::Claim icon = queue.waitForRoom(4 * kKiB, roomFor("icon"), Priority::queued);
  bool grown = false;
  PictureDecodeQueue::Claim growth = queue.waitToResize(
      fetch, 8 * kKiB, [&grown] { grown = true; }, Priority::queued);
  PictureDecodeQueue::Claim banner =
      queue.waitForRoom(4 * kKiB, roomFor("banner"), Priority::onScreen);
  EXPECT_EQ(queue.waiting(), 3);

  others.reset();  // 5 KiB held: room for one of 4 KiB
  ASSERT_TRUE(QTest::qWaitFor([&] { return served.size() == 1; }, kDecodeWaitMs));
  EXPECT_EQ(served, (std::vector<std::string>{"banner"}));
  rooms.clear();  // the banner's room given back: the icon's turn, and not yet the growth's
  ASSERT_TRUE(QTest::qWaitFor([&] { return served.size() == 2; }, kDecodeWaitMs));
  EXPECT_EQ(served, (std::vector<std::string>{"banner", "icon"}));
  EXPECT_FALSE(grown);
  rooms.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grown; }, kDecodeWaitMs));
  EXPECT_EQ(queue.roomBytes(fetch), 8 * kKiB);
  EXPECT_EQ(queue.heldBytes(), 8 * kKiB);
  EXPECT_EQ(queue.waiting(), 0);
  // Room that is all that is held may grow beyond the budget: one picture always goes through.
  EXPECT_TRUE(queue.resize(fetch, 12 * kKiB));

  // Decodings queued behind the one under way: the one on screen first.
  fetch.reset();
  const QByteArray picture = pictureOf(Qt::darkCyan);
  std::vector<std::string> decoded;
  auto note = [&decoded](const char* name) {
    return [&decoded, name](const QImage&) { decoded.push_back(name); };
  };
  PictureDecodeQueue::Claim first = queue.decode(picture, QSize(20, 20), note("first"));
  PictureDecodeQueue::Claim row = queue.decode(picture, QSize(20, 20), note("row"));
  PictureDecodeQueue::Claim shown =
      queue.decode(picture, QSize(20, 20), note("shown"), Priority::onScreen);
  ASSERT_TRUE(first && row && shown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return decoded.size() == 3; }, kDecodeWaitMs));
  EXPECT_EQ(decoded, (std::vector<std::string>{"first", "shown", "row"}));
}

TEST(PictureDecodeQueue, RoomGrowsOnlyWhileEveryRoomCouldStillEnd) {
  test_support::offscreenApplication();
  using Priority = PictureDecodeQueue::Priority;
  PictureDecodeQueue queue(10 * kKiB, 1);
  // Two fetches of pictures that may be 6 KiB each: both fit one after the other, not side by side.
  PictureDecodeQueue::Claim first = queue.takeRoom(kKiB, 6 * kKiB);
  PictureDecodeQueue::Claim second = queue.takeRoom(kKiB, 6 * kKiB);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(queue.resize(first, 5 * kKiB, 6 * kKiB));
  // 10 KiB held, and each short of its most: neither could end.
  EXPECT_FALSE(queue.resize(second, 5 * kKiB, 6 * kKiB));
  EXPECT_FALSE(queue.resize(second, 4 * kKiB + 1, 6 * kKiB));
  // The first can end with what is left, and give its room to the second.
  EXPECT_TRUE(queue.resize(second, 4 * kKiB, 6 * kKiB));
  EXPECT_EQ(queue.heldBytes(), 9 * kKiB);
  // Nor is a new fetch let in where it could not end, however little it takes at first; a room
  // that grows no further is.
  EXPECT_FALSE(queue.takeRoom(kKiB / 2, 6 * kKiB));
  PictureDecodeQueue::Claim known = queue.takeRoom(kKiB / 2);
  ASSERT_TRUE(known);
  known.reset();

  // The second's growth, first in line, waits for room; the first's, behind it, can end and goes.
  bool secondGrown = false;
  bool firstGrown = false;
  PictureDecodeQueue::Claim secondGrowth = queue.waitToResize(
      second, 6 * kKiB, [&secondGrown] { secondGrown = true; }, Priority::onScreen, 6 * kKiB);
  PictureDecodeQueue::Claim firstGrowth = queue.waitToResize(
      first, 6 * kKiB, [&firstGrown] { firstGrown = true; }, Priority::queued, 6 * kKiB);
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstGrown; }, kDecodeWaitMs));
  EXPECT_FALSE(secondGrown);
  EXPECT_EQ(queue.roomBytes(first), 6 * kKiB);
  // The first ends: the second's turn.
  first.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return secondGrown; }, kDecodeWaitMs));
  EXPECT_EQ(queue.roomBytes(second), 6 * kKiB);
  EXPECT_EQ(queue.heldBytes(), 6 * kKiB);
  EXPECT_EQ(queue.waiting(), 0);
  EXPECT_EQ(queue.mostHeld(), 10 * kKiB);
  second.reset();

  // A picture on screen never waits for an off-screen one to end: the row icon's fetch grows only
  // while the banner's could end without it.
  PictureDecodeQueue::Claim icon = queue.takeRoom(kKiB, 6 * kKiB, Priority::queued);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(queue.resize(icon, 4 * kKiB, 6 * kKiB));
  PictureDecodeQueue::Claim banner = queue.takeRoom(kKiB, 6 * kKiB, Priority::onScreen);
  ASSERT_TRUE(banner);
  EXPECT_FALSE(queue.resize(icon, 5 * kKiB, 6 * kKiB));
  EXPECT_TRUE(queue.resize(banner, 5 * kKiB, 6 * kKiB));
  EXPECT_EQ(queue.heldBytes(), 9 * kKiB);
}

// Row icons of rows not shown, whose peers trickle the few bytes they announced, hold their room
// for as long as their peers like: a picture on screen is let in only where it could grow to its
// most while they hold it, and the off-screen pictures never take the share kept for those on
// screen, be it as room or as decodings.
TEST(PictureDecodeQueue, OffScreenRoomsLeaveTheShareOfPicturesOnScreen) {
  test_support::offscreenApplication();
  using Priority = PictureDecodeQueue::Priority;
  const struct {
    const char* name;
    qint64 share;
    std::vector<qint64> icons;  // off-screen rooms at their most, each as taken
    int iconsGiven;             // of them
    qint64 pictureMost;         // a picture on screen asks for 1 KiB that may grow to this
    bool pictureGiven;
  } cases[] = {
      // The icons take what they may, 6 KiB, and no more; the picture grows to 4 KiB beside them.
      {"with a share of 4 KiB", 4 * kKiB, {2 * kKiB, 2 * kKiB, 2 * kKiB, kKiB}, 3, 4 * kKiB, true},
      // Without a share, a picture that could not grow to its most beside the icons is not let
      // in; one that could is.
      {"without a share, a picture too large beside them", 0, {8 * kKiB}, 1, 4 * kKiB, false},
      {"without a share, a picture that fits beside them", 0, {8 * kKiB}, 1, 2 * kKiB, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureDecodeQueue queue(10 * kKiB, 1, c.share);
    EXPECT_EQ(queue.offScreenBudget(), 10 * kKiB - c.share);
    std::vector<PictureDecodeQueue::Claim> icons;
    for (const qint64 bytes : c.icons) {
      if (PictureDecodeQueue::Claim icon = queue.takeRoom(bytes)) icons.push_back(std::move(icon));
    }
    EXPECT_EQ(std::ssize(icons), c.iconsGiven);
    EXPECT_LE(queue.heldOffScreen(), queue.offScreenBudget());
    // Nor does an off-screen decoding take the share.
    if (c.share > 0) {
      EXPECT_FALSE(queue.decode(QByteArray(kKiB, 'x'), QSize(20, 20), [](const QImage&) {}));
    }

    PictureDecodeQueue::Claim picture = queue.takeRoom(kKiB, c.pictureMost, Priority::onScreen);
    EXPECT_EQ(bool(picture), c.pictureGiven);
    if (picture) {
      EXPECT_TRUE(queue.resize(picture, c.pictureMost, c.pictureMost)) << "it could not grow";
      EXPECT_LE(queue.heldBytes(), queue.budget());
    }
  }
}

TEST(PictureDecodeQueue, ADecodingThatThrowsGivesANullPictureAndItsBytesBack) {
  test_support::offscreenApplication();
  PictureDecodeQueue queue(10 * kKiB, 1);
  const QByteArray throwing = pictureOf(Qt::darkCyan);
  const QByteArray ordinary = pictureOf(Qt::darkRed);
  picture_decoding::setDecodeHook([throwing](const QByteArray& bytes) {
    if (bytes == throwing) throw std::bad_alloc();
  });
  std::vector<QImage> pictures;
  auto keep = [&pictures](const QImage& picture) { pictures.push_back(picture); };
  PictureDecodeQueue::Claim failing = queue.decode(throwing, QSize(20, 20), keep);
  PictureDecodeQueue::Claim after = queue.decode(ordinary, QSize(20, 20), keep);
  const bool ended = QTest::qWaitFor([&] { return pictures.size() == 2; }, kDecodeWaitMs);
  picture_decoding::setDecodeHook({});
  ASSERT_TRUE(ended);
  EXPECT_TRUE(pictures[0].isNull());
  // The worker goes on: the next picture is decoded.
  EXPECT_EQ(pictures[1].size(), QSize(20, 10));
  EXPECT_EQ(queue.heldBytes(), 0);
}

}  // namespace
