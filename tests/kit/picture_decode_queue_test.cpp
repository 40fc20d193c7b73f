// The pictures' own decoding queue over real worker threads: bytes beyond its budget are not
// queued, their owners wait for room in the order they asked and get it as decodings end, and a
// decoding whose owner let go of it before it started never starts.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "commons/widgets/picture_decode_queue.h"
#include "offscreen_app.h"
#include "png_bytes.h"

namespace {

// Generous: a sanitised build on a busy machine. Only a hang guard.
constexpr int kDecodeWaitMs = 60000;
constexpr qint64 kKiB = 1024;

TEST(PictureDecodeQueue, BytesBeyondItsBudgetWaitInTurnAndADecodingLetGoNeverStarts) {
  test_support::offscreenApplication();
  PictureDecodeQueue queue(10 * kKiB, 1);
  QImage drawn(40, 20, QImage::Format_ARGB32);
  drawn.fill(Qt::darkCyan);
  const QByteArray picture = test_support::pngBytes(drawn);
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

}  // namespace
