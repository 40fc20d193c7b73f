// Pictures the service chooses (banners, goods, avatars, record icons), shown by the network
// picture widget: a banner far larger than any screen is refused from its header and never kept,
// a large one is decoded at the size it is shown, and the picture cache stays within its bytes,
// the least recently used picture going first.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QSignalSpy>
#include <QtEndian>
#include <array>
#include <memory>

#include "commons/widgets/network_image.h"
#include "commons/widgets/picture_cache.h"
#include "fake_service.h"
#include "figures.h"
#include "offscreen_app.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;

// Generous: a sanitised build on a busy machine. Only a hang guard.
constexpr int kWaitMs = 60000;

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
  QByteArray body(type, 4);
  body += data;
  std::array<uchar, 4> number{};
  qToBigEndian<quint32>(quint32(data.size()), number.data());
  png.append(reinterpret_cast<const char*>(number.data()), 4);
  png += body;
  qToBigEndian<quint32>(
      quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
      number.data());
  png.append(reinterpret_cast<const char*>(number.data()), 4);
}

// A true-colour PNG of one colour with alpha, compressed row by row: a picture of any size for a
// few kilobytes of the test's memory, and as costly to decode as any photograph of that size.
QByteArray oneColourPng(int width, int height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(quint32(width), header.data());
  qToBigEndian<quint32>(quint32(height), header.data() + 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // red, green, blue and alpha
  appendChunk(png, "IHDR", header);

  // White, opaque: every byte of a row but its leading filter byte ("none") is 0xFF, which
  // run-length compression takes in long runs.
  QByteArray row(1 + width * 4, char(0xFF));
  row[0] = 0;
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
  QByteArray compressed;
  std::array<char, 64 * 1024> out{};
  for (int y = 0; y < height; ++y) {
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = uInt(out.size());
      deflate(&stream, flush);
      compressed.append(out.data(), qsizetype(out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", {});
  return png;
}

QImage filled(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  return picture;
}

TEST(PictureCache, KeepsWithinItsBytesAndDropsTheLeastRecentlyUsedFirst) {
  // 10 x 10 pixels of four bytes: 400 bytes a picture, in a cache of 1000.
  PictureCache cache(1000);
  cache.insert("a", filled(10, 10));
  cache.insert("b", filled(10, 10));
  ASSERT_TRUE(cache.find("a"));  // now "b" is the least recently used
  cache.insert("c", filled(10, 10));

  const struct {
    const char* key;
    bool kept;
  } expected[] = {{"a", true}, {"b", false}, {"c", true}};
  for (const auto& e : expected) EXPECT_EQ(cache.contains(e.key), e.kept) << e.key;
  EXPECT_EQ(cache.bytes(), 800);

  // A picture larger than the whole cache is not kept, and costs the others nothing.
  cache.insert("huge", filled(20, 20));
  EXPECT_FALSE(cache.contains("huge"));
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_TRUE(cache.contains("c"));
  EXPECT_LE(cache.bytes(), cache.capacity());
}

TEST(HostilePicture, BannersAreDecodedAtTheirShownSizeAndAGiantOneIsRefused) {
  test_support::offscreenApplication();
  fault_test::Figures figures{"oversized pictures", 0, 0, 0, "bytes kept beyond the shown size"};
  FakeService pictures;
  pictures.start();
  const struct {
    const char* name;
    QSize picture;
    QSize shown;
    bool loaded;
    QSize decoded;  // as held by the widget and the cache (none when refused)
  } cases[] = {
      {"giant banner", {5600, 5600}, {700, 250}, false, {0, 0}},
      {"giant icon", {5600, 5600}, {20, 20}, false, {0, 0}},
      {"wide banner", {2800, 1000}, {700, 250}, true, {700, 250}},
      {"tall goods picture", {600, 1800}, {120, 120}, true, {40, 120}},
      {"small avatar", {16, 16}, {20, 20}, true, {16, 16}},
  };
  int served = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A picture no larger than where it is shown is the control: no fault, shown as it is.
    const bool oversized =
        c.picture.width() > c.shown.width() || c.picture.height() > c.shown.height();
    const std::string path = "/pictures/" + std::to_string(served++) + ".png";
    pictures.reply("GET", path,
                   Reply{.body = oneColourPng(c.picture.width(), c.picture.height()).toStdString(),
                         .contentType = "image/png",
                         .headers = {}});
    const QString url = QString::fromStdString(pictures.baseUrl() + path);
    const qint64 cachedBefore = PictureCache::shared().bytes();

    auto image = std::make_unique<NetworkImage>(QString(), c.shown);
    QSignalSpy finished(image.get(), &NetworkImage::loadFinished);
    image->setUrl(url);
    const bool ended = finished.wait(kWaitMs);
    ++(oversized ? figures.injected : figures.controls);
    // Lost (here: held in vain): the bytes the decoded picture holds beyond its shown size.
    const qint64 beyond =
        image->pictureSize().isEmpty()
            ? 0
            : qint64(image->pictureSize().width()) * image->pictureSize().height() * 4 -
                  qint64(c.shown.width()) * c.shown.height() * 4;
    figures.lost += std::max<qint64>(beyond, 0);
    ASSERT_TRUE(ended);

    EXPECT_EQ(finished.first().first().toBool(), c.loaded);
    EXPECT_EQ(image->showsPicture(), c.loaded);
    EXPECT_EQ(image->pictureSize(), c.decoded);
    const QString key = image->cacheKey(url);
    EXPECT_EQ(PictureCache::shared().contains(key), c.loaded);
    if (c.loaded) {
      const std::optional<QImage> kept = PictureCache::shared().find(key);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->size(), c.decoded);
    } else {
      EXPECT_EQ(PictureCache::shared().bytes(), cachedBefore) << "the refused picture was kept";
    }
    EXPECT_LE(PictureCache::shared().bytes(), PictureCache::sharedCapacity);
    if (image->pictureSize() == c.decoded)
      ++(oversized ? figures.survived : figures.controlsPassed);
  }
  figures.report();
}

}  // namespace
