// Pictures the service chooses (banners, goods, avatars, record icons), shown by the network
// picture widget: a banner far larger than any screen is refused from its header and never kept,
// a large one is decoded at the size it is shown, a vector picture (a small one, or a compressed
// one that unpacks to millions of elements) is refused before it is parsed whatever its address
// and content type say, and so is a JPEG of tens of thousands of scans; a PNG's colour chunks are
// taken once, however many copies it holds, and refused when longer than their kind can be, and
// its decoder writes out no warning for each few bytes of it; the picture cache stays within its
// bytes, the least recently used picture going first; and hundreds of row icons as costly as the
// checks let through hold neither the process's memory nor the workers on which the service's
// answers are decoded.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/http.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/picture_cache.h"
#include "commons/widgets/picture_decode_queue.h"
#include "commons/widgets/picture_decoding.h"
#include "commons/widgets/picture_fetch.h"
#include "commons/widgets/picture_fetch_slots.h"
#include "fake_service.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "progressive_jpeg.h"
#include "run_task.h"
#include "temp_app_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define HOSTILE_PICTURE_ADDRESS_SANITISED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_PICTURE_ADDRESS_SANITISED 1
#endif
#endif

namespace {

using fake_service::FakeService;
using fake_service::Reply;

// Whether the address sanitiser runs: its quarantine keeps memory let go for a while.
#ifdef HOSTILE_PICTURE_ADDRESS_SANITISED
constexpr bool kUnderAddressSanitiser = true;
#else
constexpr bool kUnderAddressSanitiser = false;
#endif

// Generous: a sanitised build on a busy machine. Only a hang guard.
constexpr int kWaitMs = 60000;
// For a hundred costly pictures, two decoded at a time.
constexpr int kBurstMs = 600000;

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

TEST(HostilePicture, PicturesCostlierThanTheirSizeAreRefusedBeforeTheyAreDecoded) {
  test_support::offscreenApplication();
  fault_test::Figures vectors{"vector pictures", 0, 0, 0, "vector pictures shown"};
  fault_test::Figures scans{"JPEG of tens of thousands of scans", 0, 0, 0, "pictures shown"};
  const QByteArray svgHead = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
  // About 1 MB compressed: 15 million elements, some 400 MB of text.
  const QByteArray bomb =
      gzipOfRepeats(svgHead, R"(<rect width="1" height="1"/>)", 15'000'000, "</svg>");
  ASSERT_LT(bomb.size(), NetworkImage::maxBytes);
  const QByteArray svg = svgHead + R"(<rect width="100" height="100" fill="red"/></svg>)";
  // As many tiny scans of a large picture as the largest picture fetched holds: a decoder goes
  // over the whole picture for each of them, for minutes.
  const test_support::ProgressiveJpeg grey(QSize(4096, 4096));
  const QByteArray manyScans = grey.bytes(grey.scansWithin(NetworkImage::maxBytes));

  // Refusing a picture takes a little of the process's memory for its bytes and its answer;
  // parsing the bomb took gigabytes.
  constexpr qint64 kLargeKiB = 64 * 1024;
  const struct {
    const char* name;
    QByteArray body;
    const char* path;  // the address and content type: the bytes alone decide
    const char* contentType;
    fault_test::Figures* fault;  // none: a control
  } cases[] = {
      {"svgz bomb", bomb, "/banners/bomb.png", "image/png", &vectors},
      {"svg", svg, "/banners/plain.png", "image/png", &vectors},
      {"svgz bomb named as one", bomb, "/banners/bomb.svgz", "image/svg+xml", &vectors},
      {"png named as a vector picture", oneColourPng(1200, 90), "/banners/png.svg", "image/svg+xml",
       nullptr},
      {"jpeg of many scans", manyScans, "/banners/scans.jpg", "image/jpeg", &scans},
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

    ++(c.fault != nullptr ? c.fault->injected : vectors.controls);
    ASSERT_TRUE(resetPeakMemory()) << "the peak memory cannot be measured here";
    const std::optional<qint64> before = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    banner->setUrl(url);
    const bool ended = finished.wait(kWaitMs);
    const qint64 elapsedMs = clock.elapsed();
    const std::optional<qint64> peak = statusKiB("VmHWM");
    // Lost (here: let through): a costly picture the banner shows, or would have by now.
    const bool shown = ended ? finished.first().first().toBool() : banner->showsPicture();
    if (c.fault != nullptr) c.fault->lost += shown ? 1 : 0;
    ASSERT_TRUE(ended);
    ASSERT_TRUE(before && peak);
    const qint64 taken = std::max<qint64>(*peak - *before, 0);
    std::printf(
        "%s, %lld bytes: ended in %lld ms, peak memory %lld KiB above the %lld KiB held "
        "before\n",
        c.name, static_cast<long long>(c.body.size()), static_cast<long long>(elapsedMs),
        static_cast<long long>(taken), static_cast<long long>(*before));

    EXPECT_EQ(banner->showsPicture(), shown);
    if (c.fault == nullptr) {
      EXPECT_TRUE(shown) << "a raster banner was refused";
      EXPECT_EQ(banner->pictureSize(), QSize(700, 52));
      if (shown && banner->pictureSize() == QSize(700, 52)) ++vectors.controlsPassed;
      continue;
    }
    EXPECT_FALSE(shown) << "the picture was shown";
    EXPECT_LT(taken, kLargeKiB) << "refusing the picture took " << taken << " KiB";
    if (!shown && taken < kLargeKiB) ++c.fault->survived;
  }
  vectors.report();
  scans.report();
}

// A 1 × 1 PNG whose header is followed by compressed text chunks, as many as fit in about
// `bytes`: each unpacks to nearly the most the PNG library unpacks of one chunk (8 MB of one
// letter, some 8 KB packed), and a decoder reads them all when the picture's size is asked.
QByteArray pngOfCompressedTexts(qint64 bytes) {
  Deflater packed(15, Z_DEFAULT_STRATEGY);
  const QByteArray letters(1 << 20, 'a');
  for (int i = 0; i < 7; ++i) packed.feed(letters);
  packed.feed(QByteArray(600'000, 'a'), Z_FINISH);
  // A keyword, its end and the compression method, then the packed text.
  const QByteArray text = QByteArray("Comment\0\0", 9) + packed.compressed;
  const QByteArray pixel = oneColourPng(1, 1);
  constexpr qsizetype kHeaderEnd = 8 + 25;  // the signature and the header chunk
  QByteArray png = pixel.first(kHeaderEnd);
  const qint64 texts = std::max<qint64>((bytes - pixel.size()) / (text.size() + 12), 1);
  for (qint64 i = 0; i < texts; ++i) appendChunk(png, "zTXt", text);
  png += pixel.sliced(kHeaderEnd);
  return png;
}

// The 43-byte PNG of a 1 × 1 header followed by the head of a chunk of `type` that claims
// nearly 2 GiB, of which only its first two bytes are there. A decoder that took such a length
// as it stands made room for all of it before it found the file had ended.
QByteArray pngClaiming2GiB(const char* type) {
  constexpr qsizetype kHeaderEnd = 8 + 25;  // the signature and the header chunk
  QByteArray png = oneColourPng(1, 1).first(kHeaderEnd);
  std::array<uchar, 4> length{};
  qToBigEndian<quint32>(0x7FFFFFF0, length.data());
  png.append(reinterpret_cast<const char*>(length.data()), 4);
  png.append(type, 4);
  png.append("k\0", 2);  // a keyword, or a palette's name, begun
  return png;
}

// A PNG of 36 × 36 pixels whose header is followed by `copies` chunks of `type` holding `data`.
QByteArray pngWithChunksOf(const char* type, const QByteArray& data, qint64 copies) {
  constexpr qsizetype kHeaderEnd = 8 + 25;  // the signature and the header chunk
  const QByteArray pixels = oneColourPng(36, 36);
  QByteArray one;
  appendChunk(one, type, data);
  return pixels.first(kHeaderEnd) + one.repeated(copies) + pixels.sliced(kHeaderEnd);
}

// A PNG whose chunk of `type`, one the decoder is given, holds 1 MiB where its kind holds a few
// bytes.
QByteArray pngWithOverlongChunk(const char* type) {
  return pngWithChunksOf(type, QByteArray(1024 * 1024, '\x01'), 1);
}

// Counts the decoder's warnings (each written out as a line of its own) while it lives, from
// any thread, and keeps them from the output; other messages pass on to the handler before it.
class DecoderWarnings {
 public:
  DecoderWarnings() {
    count() = 0;
    _previous = qInstallMessageHandler(&DecoderWarnings::record);
  }
  ~DecoderWarnings() { qInstallMessageHandler(_previous); }
  DecoderWarnings(const DecoderWarnings&) = delete;
  DecoderWarnings& operator=(const DecoderWarnings&) = delete;
  static std::atomic<qint64>& count() {
    static std::atomic<qint64> warnings{0};
    return warnings;
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("libpng"))) {
      ++count();
      return;
    }
    if (_previous != nullptr) _previous(type, context, message);
  }
  static inline QtMessageHandler _previous = nullptr;
};

// The 35-byte GIF of one pixel, with `screen` as its logical screen (the area its frames are
// placed on, which a decoder fills whatever size the frames are).
QByteArray onePixelGifOnScreen(QSize screen) {
  QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
  qToLittleEndian<quint16>(quint16(screen.width()), gif.data() + 6);
  qToLittleEndian<quint16>(quint16(screen.height()), gif.data() + 8);
  return gif;
}

// Makes every decoding of `bytes` throw as one that runs out of memory does, while it lives.
class ThrowingDecodes {
 public:
  explicit ThrowingDecodes(QByteArray bytes) {
    picture_decoding::setDecodeHook([bytes = std::move(bytes)](const QByteArray& decoded) {
      if (decoded == bytes) throw std::bad_alloc();
    });
  }
  ~ThrowingDecodes() { picture_decoding::setDecodeHook({}); }
  ThrowingDecodes(const ThrowingDecodes&) = delete;
  ThrowingDecodes& operator=(const ThrowingDecodes&) = delete;
};

// One row of the table of pictures that cost far more than they show.
struct HostileRow {
  const char* id;  // the test's name
  const char* name;
  std::function<QByteArray()> bytes;
  bool throws = false;         // its decoding throws as one out of memory does
  std::optional<QSize> shown;  // the picture the row icon shows; none: the placeholder stays
  double boundMiB = 0;         // the most the process may grow while it loads; 0: not bounded
  // The most warnings its decoder may write out, each a line of the program's output.
  qint64 mostWarnings = 16;
};

void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.name; }

class HostilePictureTable : public testing::TestWithParam<HostileRow> {};

// A row icon (18 × 18) shown in turn each picture. Without the checks, the texts of the 2 MiB
// PNG took about 10 GB when its size was asked, and its decoding's failure, thrown again on the
// UI thread, ended the process; the GIF came back as large as its screen (128 MiB for 18 × 18);
// each 43-byte PNG whose chunk claims 2 GiB took 2 GB and some ten seconds before it failed.
TEST_P(HostilePictureTable, APictureCostsWhatItShowsAndNoDecodingEndsTheProcess) {
  test_support::offscreenApplication();
  const HostileRow& row = GetParam();
  constexpr QSize kIcon(18, 18);
  const QByteArray body = row.bytes();
  const bool control = !row.throws && row.boundMiB == 0 && row.shown == kIcon;
  fault_test::Figures figures{std::string("hostile picture: ") + row.name, 0, 0, 0,
                              "MiB of memory beyond the bound"};
  long long& keptBeyond = figures.lostIn("bytes kept beyond the shown size");
  std::optional<ThrowingDecodes> throwing;
  long long& warnedBeyond = figures.lostIn("decoder warnings beyond the bound");
  if (row.throws) throwing.emplace(body);
  std::optional<DecoderWarnings> warnings(std::in_place);

  FakeService pictures;
  pictures.start();
  pictures.reply("GET", "/icons/row.png",
                 Reply{.body = body.toStdString(), .contentType = "image/png", .headers = {}});
  auto icon = std::make_unique<NetworkImage>(QString(), kIcon);
  QSignalSpy finished(icon.get(), &NetworkImage::loadFinished);
  ++(control ? figures.controls : figures.injected);
  ASSERT_TRUE(resetPeakMemory()) << "the peak memory cannot be measured here";
  const std::optional<qint64> before = statusKiB("VmRSS");
  QElapsedTimer clock;
  clock.start();
  icon->setUrl(QString::fromStdString(pictures.baseUrl() + "/icons/row.png"));
  const bool ended = finished.wait(kWaitMs);
  const qint64 elapsedMs = clock.elapsed();
  const std::optional<qint64> peak = statusKiB("VmHWM");
  const double grownMiB = before && peak ? double(std::max<qint64>(*peak - *before, 0)) / 1024 : -1;
  const qint64 warned = DecoderWarnings::count();
  warnings.reset();
  warnedBeyond += std::max<qint64>(warned - row.mostWarnings, 0);
  const QSize picture = icon->pictureSize();
  keptBeyond += std::max<qint64>(
      qint64(picture.width()) * picture.height() * 4 - qint64(kIcon.width()) * kIcon.height() * 4,
      0);
  if (row.boundMiB > 0)
    figures.lost += static_cast<long long>(std::max(grownMiB - row.boundMiB, 0.0));
  std::printf("%s, %lld bytes: ended in %lld ms with %s, peak memory +%.1f MiB, %lld warnings\n",
              row.name, static_cast<long long>(body.size()), static_cast<long long>(elapsedMs),
              picture.isEmpty() ? "the placeholder"
                                : QStringLiteral("a picture of %1 × %2")
                                      .arg(picture.width())
                                      .arg(picture.height())
                                      .toUtf8()
                                      .constData(),
              grownMiB, static_cast<long long>(warned));
  // Nothing of the picture stays held once it ended, whatever its decoding did.
  const bool idle =
      QTest::qWaitFor([] { return PictureDecodeQueue::shared().heldBytes() == 0; }, kWaitMs);
  const bool asExpected = ended && (row.shown ? picture == *row.shown : picture.isEmpty()) &&
                          (row.boundMiB == 0 || grownMiB < row.boundMiB) &&
                          warned <= row.mostWarnings && idle;
  if (asExpected) ++(control ? figures.controlsPassed : figures.survived);
  figures.report();

  ASSERT_TRUE(ended) << "the picture never ended";
  EXPECT_EQ(finished.first().first().toBool(), row.shown.has_value());
  EXPECT_EQ(icon->showsPicture(), row.shown.has_value());
  EXPECT_EQ(picture, row.shown.value_or(QSize(0, 0)));
  EXPECT_LE(picture.width(), kIcon.width());
  EXPECT_LE(picture.height(), kIcon.height());
  if (row.boundMiB > 0) {
    EXPECT_LT(grownMiB, row.boundMiB);
  }
  EXPECT_LE(warned, row.mostWarnings) << "the decoder wrote out a warning for each few bytes";
  EXPECT_TRUE(idle) << "bytes of the picture are still held";
  const std::optional<QImage> cached = PictureCache::shared().find(icon->cacheKey(icon->url()));
  EXPECT_EQ(cached.has_value(), row.shown.has_value());
  if (cached) {
    EXPECT_EQ(cached->size(), picture);
  }
}

// The texts, its profile and any chunk a decoder does not know shape no pixel of a PNG: its
// picture is decoded from its pixel chunks alone, whatever they would have cost, the first of
// each kind; a chunk that claims more bytes than the file holds ends the file there, however much
// it claims; and a file whose transparency or colour chunk is longer than its kind can be is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostilePictureTable,
    testing::Values(
        HostileRow{.id = "TextChunksOf62KB",
                   .name = "PNG of 8 compressed text chunks",
                   .bytes = [] { return pngOfCompressedTexts(64 * 1024); },
                   .shown = QSize(1, 1),
                   .boundMiB = 32},
        HostileRow{.id = "TextChunksOf2MiB",
                   .name = "PNG of 2 MiB of compressed text chunks",
                   .bytes = [] { return pngOfCompressedTexts(NetworkImage::maxBytes - 1024); },
                   .shown = QSize(1, 1),
                   .boundMiB = 32},
        HostileRow{.id = "tEXtClaimingTwoGiB",
                   .name = "PNG of 43 bytes whose tEXt chunk claims 2 GiB",
                   .bytes = [] { return pngClaiming2GiB("tEXt"); },
                   .shown = std::nullopt,
                   .boundMiB = 32},
        HostileRow{.id = "zTXtClaimingTwoGiB",
                   .name = "PNG of 43 bytes whose zTXt chunk claims 2 GiB",
                   .bytes = [] { return pngClaiming2GiB("zTXt"); },
                   .shown = std::nullopt,
                   .boundMiB = 32},
        HostileRow{.id = "iTXtClaimingTwoGiB",
                   .name = "PNG of 43 bytes whose iTXt chunk claims 2 GiB",
                   .bytes = [] { return pngClaiming2GiB("iTXt"); },
                   .shown = std::nullopt,
                   .boundMiB = 32},
        HostileRow{.id = "sPLTClaimingTwoGiB",
                   .name = "PNG of 43 bytes whose sPLT chunk claims 2 GiB",
                   .bytes = [] { return pngClaiming2GiB("sPLT"); },
                   .shown = std::nullopt,
                   .boundMiB = 32},
        // A decoder takes the first gamma and warns of each other one.
        HostileRow{.id = "GammaChunksOf2MB",
                   .name = "PNG of 2 MB of 4-byte gAMA chunks",
                   .bytes = [] { return pngWithChunksOf("gAMA", QByteArray(4, '\1'), 125'000); },
                   .shown = QSize(18, 18)},
        HostileRow{.id = "tRNSOf1MiB",
                   .name = "PNG whose tRNS chunk holds 1 MiB",
                   .bytes = [] { return pngWithOverlongChunk("tRNS"); },
                   .shown = std::nullopt},
        HostileRow{.id = "gAMAOf1MiB",
                   .name = "PNG whose gAMA chunk holds 1 MiB",
                   .bytes = [] { return pngWithOverlongChunk("gAMA"); },
                   .shown = std::nullopt},
        HostileRow{.id = "cHRMOf1MiB",
                   .name = "PNG whose cHRM chunk holds 1 MiB",
                   .bytes = [] { return pngWithOverlongChunk("cHRM"); },
                   .shown = std::nullopt},
        HostileRow{.id = "sRGBOf1MiB",
                   .name = "PNG whose sRGB chunk holds 1 MiB",
                   .bytes = [] { return pngWithOverlongChunk("sRGB"); },
                   .shown = std::nullopt},
        HostileRow{.id = "sBITOf1MiB",
                   .name = "PNG whose sBIT chunk holds 1 MiB",
                   .bytes = [] { return pngWithOverlongChunk("sBIT"); },
                   .shown = std::nullopt},
        HostileRow{.id = "GifOnAScreenBeyondTheBound",
                   .name = "GIF of one pixel on a screen of 8192 x 4096, beyond the size bound",
                   .bytes = [] { return onePixelGifOnScreen(QSize(8192, 4096)); },
                   .shown = std::nullopt,
                   .boundMiB = 32},
        HostileRow{.id = "GifOnALargeScreen",
                   .name = "GIF of one pixel on a screen of 4096 x 2048",
                   .bytes = [] { return onePixelGifOnScreen(QSize(4096, 2048)); },
                   .shown = QSize(18, 9)},
        HostileRow{.id = "DecodingThatThrows",
                   .name = "decoding that throws as one out of memory does",
                   .bytes = [] { return oneColourPng(36, 36); },
                   .throws = true,
                   .shown = std::nullopt},
        HostileRow{.id = "OrdinaryIcon",
                   .name = "ordinary icon",
                   .bytes = [] { return oneColourPng(36, 36); },
                   .shown = QSize(18, 18)}),
    [](const testing::TestParamInfo<HostileRow>& row) { return std::string(row.param.id); });

using fault_test::LongAnswerServer;

// A device list answer of `count` phones, written from one record: 17 MiB for ten thousand.
LongAnswerServer::Body phoneListAnswer(int count) {
  const std::string phone =
      R"({"createTime":"2025-11-02 14:21:07","updateTime":"2026-01-15 )"
      R"(09:03:44","id":"1853326449517264897","userId":"1790123456789012481","authorizedId":)"
      R"(null,"name":"云机","code":"LM241102001","groupId":"1853326449517260001","type":)"
      R"("android","skuId":"1790000000000000101","spuId":"1790000000000000011","cloudId":)"
      R"("lm-pod-1","uphoneId":30001,"accessType":1,"isAuthorizedOperate":1,"status":1,)"
      R"("seconds":2592000,"endTime":"2026-02-14 14:21:07","mark":"备注","sort":0,)"
      R"("categoryCode":"ANDROID_12_STD","supplierCode":"lumoyun","aliasSupplierCode":)"
      R"("lumoyun","orderId":"1853326449500000001","orderDetailId":1853326449500000002,)"
      R"("authType":0,"freezeStatus":0,"cloudStatus":1,"uuid":)"
      R"("5f1c2a9e-8b7d-4c3e-9a61-0a4f5b7d9c21","nickName":"阿明","cityId":440300,"hasRoot":0,)"
      R"("now":"2026-01-20 10:00:00","categoryId":"1790000000000000003","endDateSort":12,)"
      R"("connect":1,"icon":"https://img.example.invalid/phones/android12.png","channel":"pc",)"
      R"("serial":"LM0001","screen":"720x1280","serveIp":"10.24.3.17","serverUrl":)"
      R"("wss://edge-sz1.example.invalid/ws","brixCloudPhoneDisplay":"1","price":39.9,)"
      R"("isMacro":0,"isBindIp":1,"shiftTime":"2025-12-01 08:30:00","remark":")" +
      std::string(640, 'x') + R"("})";
  return {
      {R"({"code":200,"msg":"操作成功","data":[)", 1}, {phone + ",", count - 1}, {phone + "]}", 1}};
}

constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// A figure of /proc/self/status in MiB.
double statusMiB(const std::string& field) {
  return static_cast<double>(statusKiB(field).value_or(-1)) / 1024.0;
}

// Device rows' icons, `count` of them, from `server`; `ended` counts their ended loads.
std::vector<std::unique_ptr<NetworkImage>> rowIcons(const LongAnswerServer& server, int count,
                                                    int& ended) {
  std::vector<std::unique_ptr<NetworkImage>> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back(std::make_unique<NetworkImage>(QString(), QSize(16, 16)));
    QObject::connect(rows.back().get(), &NetworkImage::loadFinished, [&ended] { ++ended; });
    rows.back()->setUrl(
        QString::fromStdString(server.baseUrl() + "/phones/" + std::to_string(i) + ".jpg"));
  }
  return rows;
}

TEST(HostilePicture, HundredsOfCostlyRowIconsHoldNeitherTheMemoryNorTheAnswersWorkers) {
  using namespace std::chrono_literals;
  test_support::offscreenApplication();
  test_support::TempAppDir app;
  Http::instance().setTimeouts({.connect = 5s, .idle = 20s});
  constexpr int kIcons = 300;
  constexpr int kPhones = 10'000;
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  // The costliest icon the checks let through: the largest picture, in the most scans allowed
  // (half a second to decode); and the same made up to the most bytes fetched with data nobody
  // reads.
  const test_support::ProgressiveJpeg plain(QSize(4096, 4096));
  const QByteArray slowIcon = plain.bytes(picture_decoding::kMaxJpegScans);
  const qint64 padding = NetworkImage::maxBytes - slowIcon.size() - 4096;
  const QByteArray largeIcon = test_support::ProgressiveJpeg(QSize(4096, 4096), padding)
                                   .bytes(picture_decoding::kMaxJpegScans);
  LongAnswerServer answers(phoneListAnswer(kPhones), LongAnswerServer::Framing::announced);
  Global::apiBase = QString::fromStdString(answers.baseUrl());

  // The answer: the failure a screen would show, or empty; and the phones it held.
  const auto askForPhones = [](std::size_t& phones) -> QString {
    try {
      const Json answer =
          test_support::runTask(HttpUtils::get(apiUrl("/api/userProduct/rewShiftList")));
      phones = answer.contains("data") ? answer.at("data").size() : 0;
    } catch (const HttpTransportException& failure) {
      return failure.cause() ? failure.cause()->toString() : QStringLiteral("<no cause>");
    }
    return {};
  };
  const auto seconds = [](const QElapsedTimer& clock) {
    return QString::number(double(clock.elapsed()) / 1000.0, 'f', 2).toStdString();
  };

  fault_test::Figures slow{"slow row icons, " + std::to_string(kIcons) + " waiting to be decoded",
                           0, 0, 0, "answers held behind the pictures"};
  // Control: the answer with no picture about.
  QElapsedTimer clock;
  clock.start();
  std::size_t phonesAlone = 0;
  const QString aloneFailure = askForPhones(phonesAlone);
  const std::string aloneTime = seconds(clock);
  ++slow.controls;
  EXPECT_EQ(aloneFailure, QString());
  EXPECT_EQ(phonesAlone, std::size_t(kPhones));
  if (aloneFailure.isEmpty() && phonesAlone == std::size_t(kPhones)) ++slow.controlsPassed;

  // Small slow icons, all of them fetched and waiting to be decoded when the answer is asked for.
  {
    LongAnswerServer icons({{slowIcon.toStdString(), 1}}, LongAnswerServer::Framing::announced);
    int ended = 0;
    auto rows = rowIcons(icons, kIcons, ended);
    const bool sent = QTest::qWaitFor([&] { return icons.wholeAnswers() >= kIcons; }, kWaitMs);
    const int endedBefore = ended;
    clock.restart();
    std::size_t phones = 0;
    const QString failure = askForPhones(phones);
    const std::string answerTime = seconds(clock);
    const int endedMeanwhile = ended - endedBefore;
    const auto stillLoading =
        std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row->loading(); });
    // The rows go, as when their page is left: the decodings that wait for them go at once, and
    // only those under way end.
    rows.clear();
    const int queuedAfter = queue.queued();
    const int startedAfter = queue.started();
    const bool idle = QTest::qWaitFor([&] { return queue.heldBytes() == 0; }, kWaitMs);

    // Held behind the pictures: the answer came only once most icons had been decoded.
    const bool held = stillLoading < kIcons / 2;
    ++slow.injected;
    slow.lost += held ? 1 : 0;
    if (!held && failure.isEmpty() && phones == std::size_t(kPhones)) ++slow.survived;
    slow.fault += " (an answer of " + std::to_string(answers.bodyBytes() / (1024 * 1024)) +
                  " MiB in " + answerTime + " s, " + aloneTime + " s alone)";
    std::printf(
        "[ icons    ] %d of %d icons ended before the answer was asked for, %d while it came, "
        "%lld still on their way after it\n",
        endedBefore, kIcons, endedMeanwhile, static_cast<long long>(stillLoading));
    slow.report();

    EXPECT_TRUE(sent) << "the service did not get to send the icons";
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(phones, std::size_t(kPhones));
    EXPECT_GE(stillLoading, kIcons / 2) << "the answer waited for the icons to be decoded";
    EXPECT_EQ(queuedAfter, 0) << "decodings for rows gone still wait to start";
    EXPECT_TRUE(idle);
    EXPECT_EQ(queue.started(), startedAfter) << "decodings for rows gone started";
  }
  Http::instance().setTimeouts({});
  Global::apiBase.clear();

  // Icons as large as are fetched, each slow to decode.
  fault_test::Figures large{"row icons of 2 MiB, " + std::to_string(kIcons) + " at once", 0, 0, 0,
                            "MiB of memory beyond the bound"};
  // One such icon alone first: a control, shown, and the measure of what the burst may take. The
  // bytes waiting to be decoded hold no more than eight icons at once (the room is made for eight
  // of the largest pictures) and the read-ahead of the fetches of their origin; the process grows
  // by no more than that, a decoding's cost for each worker (what one icon alone cost), the bytes
  // kept in the picture cache, what the allocator keeps of the memory the workers let go (a few
  // MiB in an optimised build) and, where the address sanitiser runs, what its quarantine keeps
  // of it (at most 256 MiB). All the icons' bytes held at once took a gigabyte.
  constexpr int kIconsAtOnce = 8;
  constexpr double kAllocatorKeepsMiB = 16;
  constexpr double kQuarantineMiB = kUnderAddressSanitiser ? 256 : 0;
  qint64 oneHeld = 0;
  double oneGrowth = 0;
  {
    LongAnswerServer icon({{largeIcon.toStdString(), 1}}, LongAnswerServer::Framing::announced);
    ASSERT_TRUE(resetPeakMemory()) << "the peak memory cannot be measured here";
    queue.resetMostHeld();
    const double before = statusMiB("VmRSS");
    int ended = 0;
    auto rows = rowIcons(icon, 1, ended);
    const bool shown =
        QTest::qWaitFor([&] { return ended == 1; }, kWaitMs) && rows.front()->showsPicture();
    oneGrowth = statusMiB("VmHWM") - before;
    oneHeld = queue.mostHeld();
    ++large.controls;
    if (shown) ++large.controlsPassed;
    EXPECT_TRUE(shown) << "one icon alone was not shown";
  }
  const qint64 heldBound =
      kIconsAtOnce * oneHeld + PictureFetchSlots::sharedPerOrigin * PictureFetch::readAhead;
  {
    LongAnswerServer icons({{largeIcon.toStdString(), 1}}, LongAnswerServer::Framing::announced);
    ASSERT_TRUE(resetPeakMemory()) << "the peak memory cannot be measured here";
    queue.resetMostHeld();
    const double before = statusMiB("VmRSS");
    int ended = 0;
    auto rows = rowIcons(icons, kIcons, ended);
    // Enough icons sent that each thing they can take memory for has grown to its full size:
    // the picture cache full of icons' bytes, the bytes waiting to be decoded at their budget,
    // both decodings under way, and the sanitiser's quarantine (filled by the decodings that
    // filled the cache); half as many again to be sure. Then the burst is held back: a fetch
    // waits for room to read (the other icons wait for one of the few fetches of their origin,
    // holding no bytes). The peak is the same at the burst's end, which a loaded machine has no
    // time for: each icon takes a second or more to decode. Icons that are not held back come
    // all at once, and the step ends once every one of them is sent.
    constexpr int kFullSize = int(PictureCache::sharedCapacity / NetworkImage::maxBytes +
                                  PictureDecodeQueue::sharedBudget / NetworkImage::maxBytes) +
                              PictureDecodeQueue::sharedThreads;
    const bool sent = QTest::qWaitFor(
        [&] {
          const bool heldBack = icons.wholeAnswers() >= kFullSize * 3 / 2 && queue.waiting() > 0;
          return heldBack || icons.wholeAnswers() >= kIcons;
        },
        kBurstMs);
    const double grown = statusMiB("VmHWM") - before;
    const qint64 held = queue.mostHeld();
    rows.clear();
    const int queuedAfter = queue.queued();
    const int waitingAfter = queue.waiting();
    const int startedAfter = queue.started();
    const bool idle = QTest::qWaitFor([&] { return queue.heldBytes() == 0; }, kWaitMs);

    const double growthBound =
        double(held) / kBytesPerMiB + PictureDecodeQueue::sharedThreads * oneGrowth +
        double(PictureCache::sharedCapacity) / kBytesPerMiB + kAllocatorKeepsMiB + kQuarantineMiB;
    const double beyond =
        std::max({double(held - heldBound) / kBytesPerMiB, grown - growthBound, 0.0});
    ++large.injected;
    large.lost += static_cast<long long>(std::ceil(beyond));
    if (beyond == 0) ++large.survived;
    large.fault += " (peak memory +" + std::to_string(int(grown)) + " MiB)";
    std::printf(
        "[ peak     ] %d row icons of %.2f MiB: peak memory grew by %.1f MiB (bound %.1f), the "
        "bytes waiting to be decoded held %.2f MiB (bound %.2f); one icon alone: %.1f MiB grown, "
        "%.2f MiB held\n",
        kIcons, double(largeIcon.size()) / kBytesPerMiB, grown, growthBound,
        double(held) / kBytesPerMiB, double(heldBound) / kBytesPerMiB, oneGrowth,
        double(oneHeld) / kBytesPerMiB);
    std::fflush(stdout);
    large.report();

    EXPECT_TRUE(sent) << "the service did not get to send the icons";
    EXPECT_LE(held, heldBound) << "more icons' bytes were held at once than the room is made for";
    EXPECT_LE(grown, growthBound);
    EXPECT_EQ(queuedAfter, 0) << "decodings for rows gone still wait to start";
    EXPECT_EQ(waitingAfter, 0) << "rows gone still wait for room";
    EXPECT_TRUE(idle);
    EXPECT_EQ(queue.started(), startedAfter) << "decodings for rows gone started";
  }
}

}  // namespace
