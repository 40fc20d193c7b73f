// Pictures the service chooses (banners, goods, avatars, record icons), shown by the network
// picture widget: a banner far larger than any screen is refused from its header and never kept,
// a large one is decoded at the size it is shown, a vector picture (a small one, or a compressed
// one that unpacks to millions of elements) is refused before it is parsed whatever its address
// and content type say, and the picture cache stays within its bytes, the least recently used
// picture going first.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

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

// Compresses what it is fed as it comes (zlib's window bits choose a zlib or a gzip stream): a
// few kilobytes of working memory for any length of input.
class Deflater {
 public:
  Deflater(int windowBits, int strategy) {
    deflateInit2(&_stream, 9, Z_DEFLATED, windowBits, 9, strategy);
  }
  ~Deflater() { deflateEnd(&_stream); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void feed(const QByteArray& input, int flush = Z_NO_FLUSH) {
    _stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.constData()));
    _stream.avail_in = uInt(input.size());
    do {
      _stream.next_out = reinterpret_cast<Bytef*>(_out.data());
      _stream.avail_out = uInt(_out.size());
      deflate(&_stream, flush);
      compressed.append(_out.data(), qsizetype(_out.size() - _stream.avail_out));
    } while (_stream.avail_out == 0);
  }

  QByteArray compressed;

 private:
  z_stream _stream{};
  std::array<char, 64 * 1024> _out{};
};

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
  Deflater rows(15, Z_RLE);
  for (int y = 0; y < height; ++y) rows.feed(row, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  appendChunk(png, "IDAT", rows.compressed);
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

TEST(PictureCache, FetchedBytesShareItsBytesAndNeverStandForAPicture) {
  PictureCache cache(1000);
  cache.insert("a", filled(10, 10));  // 400 bytes
  cache.insertFetched("a", QByteArray(700, 'x'));
  // 1100 bytes would not fit: the picture, used least recently, went.
  EXPECT_FALSE(cache.contains("a"));
  EXPECT_FALSE(cache.find("a"));
  const std::optional<QByteArray> fetched = cache.findFetched("a");
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->size(), 700);
  EXPECT_EQ(cache.bytes(), 700);
  EXPECT_FALSE(cache.findFetched("b"));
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

// A gzip stream (an SVGZ file when the text is a vector picture) of `head`, `count` copies of
// `unit` and `tail`, compressed as it is made: a few megabytes of the test's memory for any
// length of text.
QByteArray gzipOfRepeats(const QByteArray& head, const QByteArray& unit, qint64 count,
                         const QByteArray& tail) {
  Deflater gzip(15 + 16, Z_DEFAULT_STRATEGY);
  gzip.feed(head);
  const qint64 perChunk = (1 << 20) / unit.size();
  const QByteArray chunk = unit.repeated(perChunk);
  for (qint64 left = count; left > 0; left -= perChunk) {
    gzip.feed(left >= perChunk ? chunk : unit.repeated(left));
  }
  gzip.feed(tail, Z_FINISH);
  return gzip.compressed;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); nullopt when it cannot be read.
std::optional<qint64> statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return std::nullopt;
}

// Starts the process's peak resident memory over from what it holds now.
bool resetPeakMemory() {
  QFile clearRefs("/proc/self/clear_refs");
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

TEST(HostilePicture, VectorPicturesAreRefusedBeforeTheyAreParsedAndARasterOneStillShows) {
  test_support::offscreenApplication();
  fault_test::Figures figures{"vector pictures", 0, 0, 0, "vector pictures shown"};
  const QByteArray svgHead = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
  // About 1 MB compressed: 15 million elements, some 400 MB of text.
  const QByteArray bomb =
      gzipOfRepeats(svgHead, R"(<rect width="1" height="1"/>)", 15'000'000, "</svg>");
  ASSERT_LT(bomb.size(), NetworkImage::maxBytes);
  const QByteArray svg = svgHead + R"(<rect width="100" height="100" fill="red"/></svg>)";

  // Refusing a picture takes a little of the process's memory for its bytes and its answer;
  // parsing the bomb took gigabytes.
  constexpr qint64 kLargeKiB = 64 * 1024;
  const struct {
    const char* name;
    QByteArray body;
    const char* path;  // the address and content type: the bytes alone decide
    const char* contentType;
    bool vector;
  } cases[] = {
      {"svgz bomb", bomb, "/banners/bomb.png", "image/png", true},
      {"svg", svg, "/banners/plain.png", "image/png", true},
      {"svgz bomb named as one", bomb, "/banners/bomb.svgz", "image/svg+xml", true},
      {"png named as a vector picture", oneColourPng(1200, 90), "/banners/png.svg", "image/svg+xml",
       false},
  };
  FakeService pictures;
  pictures.start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pictures.reply(
        "GET", c.path,
        Reply{.body = c.body.toStdString(), .contentType = c.contentType, .headers = {}});
    const QString url = QString::fromStdString(pictures.baseUrl() + c.path);
    auto banner = std::make_unique<NetworkImage>(QString(), QSize(700, 60));
    QSignalSpy finished(banner.get(), &NetworkImage::loadFinished);

    ASSERT_TRUE(resetPeakMemory()) << "the peak memory cannot be measured here";
    const std::optional<qint64> before = statusKiB("VmRSS");
    banner->setUrl(url);
    ++(c.vector ? figures.injected : figures.controls);
    const bool ended = finished.wait(kWaitMs);
    const std::optional<qint64> peak = statusKiB("VmHWM");
    // Lost (here: let through): a vector picture the banner shows, or would have by now.
    const bool shown = ended ? finished.first().first().toBool() : banner->showsPicture();
    if (c.vector) figures.lost += shown ? 1 : 0;
    ASSERT_TRUE(ended);
    ASSERT_TRUE(before && peak);
    const qint64 taken = std::max<qint64>(*peak - *before, 0);
    std::printf("%s: peak memory %lld KiB above the %lld KiB held before\n", c.name,
                static_cast<long long>(taken), static_cast<long long>(*before));

    EXPECT_EQ(banner->showsPicture(), shown);
    if (!c.vector) {
      EXPECT_TRUE(shown) << "a raster banner was refused";
      EXPECT_EQ(banner->pictureSize(), QSize(700, 52));
      if (shown && banner->pictureSize() == QSize(700, 52)) ++figures.controlsPassed;
      continue;
    }
    EXPECT_FALSE(shown) << "a vector picture was shown";
    EXPECT_LT(taken, kLargeKiB) << "refusing the picture took " << taken << " KiB";
    if (!shown && taken < kLargeKiB) ++figures.survived;
  }
  figures.report();
}

}  // namespace
