// Pictures from outside, decoded by the format their own bytes name: each raster format the
// service may send comes out at the size it is shown, and anything else (vector pictures, icons,
// text) is refused whatever it calls itself; a JPEG file of more scans or segments than any real
// picture has is refused from its structure, told as its decoder would walk it; a PNG file is
// decoded from the chunks that shape its pixels, the first of each kind, its texts, profile and
// chunks of its own left out.
#include <gtest/gtest.h>

#include <zlib.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <optional>
#include <string>
#include <vector>

#include "commons/widgets/jpeg_segments.h"
#include "commons/widgets/picture_decoding.h"
#include "commons/widgets/png_chunks.h"
#include "progressive_jpeg.h"

namespace {

// A 400 × 100 picture in `format`, written by Qt's own writer (in successive scans when
// `progressive`).
QByteArray encoded(const char* format, bool progressive = false) {
  QImage picture(400, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(picture)) << format << ": " << writer.errorString().toStdString();
  return bytes;
}

TEST(PictureDecoding, EveryRasterFormatDecodesAtItsShownSize) {
  for (const char* format : {"png", "jpeg", "bmp", "webp"}) {
    const QByteArray bytes = encoded(format);
    EXPECT_EQ(picture_decoding::rasterFormat(bytes), QByteArray(format));
    EXPECT_EQ(picture_decoding::decodeToFit(bytes, QSize(200, 200)).size(), QSize(200, 50))
        << format;
  }
  // Qt writes no GIF; a one-pixel one, byte for byte.
  const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
  EXPECT_EQ(picture_decoding::decodeToFit(gif, QSize(10, 10)).size(), QSize(1, 1));
}

TEST(PictureDecoding, BytesOfAnyOtherKindAreRefused) {
  const QByteArray svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="9" height="9"/></svg>)";
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"a vector picture", svg},   {"a vector picture after a blank line", "\n" + svg},
      {"an icon", encoded("ico")}, {"a TIFF", encoded("tiff")},
      {"text", "not a picture"},   {"nothing", {}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(picture_decoding::rasterFormat(c.bytes).isEmpty()) << c.name;
    EXPECT_TRUE(picture_decoding::decodeToFit(c.bytes, QSize(50, 50)).isNull()) << c.name;
  }
}

TEST(PictureDecoding, AJpegOfMoreScansOrSegmentsThanARealPictureIsRefused) {
  using picture_decoding::kMaxJpegScans;
  using picture_decoding::kMaxJpegSegments;
  const test_support::ProgressiveJpeg grey(QSize(64, 32));
  const QByteArray atTheBound = grey.bytes(kMaxJpegScans);
  const QByteArray scanMarker("\xFF\xDA\x00\x08", 4);
  QByteArray comment;  // scan markers inside a comment are part of its text
  test_support::appendSegment(comment, 0xFE, scanMarker.repeated(kMaxJpegScans));
  QByteArray comments;
  for (int i = 0; i < kMaxJpegSegments; ++i) test_support::appendSegment(comments, 0xFE, "x");
  // Between segments the decoder passes over stray bytes to the next marker, and so does the
  // census: scans after them count.
  const QByteArray tooMany = grey.bytes(kMaxJpegScans + 1);
  const QByteArray strayBeforeScans =
      grey.head + QByteArray("\x12\x34\xFF\x00\x56", 5) + tooMany.sliced(grey.head.size());
  // Nothing after the end of the picture is read.
  const QByteArray scansAfterTheEnd = atTheBound + grey.nextScan.repeated(kMaxJpegScans);

  const struct {
    const char* name;
    QByteArray bytes;
    int scans;
    bool decoded;
  } cases[] = {
      {"written in successive scans by Qt", encoded("jpeg", true), -1, true},
      {"as many scans as the bound", atTheBound, kMaxJpegScans, true},
      {"one scan more", tooMany, kMaxJpegScans + 1, false},
      {"scan markers inside a comment", grey.head + comment + grey.firstScan + grey.end, 1, true},
      {"as many comments as the bound of segments, besides the tables",
       grey.head + comments + grey.firstScan + grey.end, 1, false},
      {"scans after stray bytes", strayBeforeScans, kMaxJpegScans + 1, false},
      {"scans after the end", scansAfterTheEnd, kMaxJpegScans, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const jpeg_segments::Census census = jpeg_segments::count(c.bytes);
    // Qt's writer chooses its own scans: a few.
    if (c.scans >= 0)
      EXPECT_EQ(census.scans, c.scans);
    else
      EXPECT_GT(census.scans, 1);
    EXPECT_GT(census.segments, census.scans);
    const QImage picture = picture_decoding::decodeToFit(c.bytes, QSize(200, 200));
    EXPECT_EQ(!picture.isNull(), c.decoded);
  }
}

// A chunk of a PNG file: its length, type, data and CRC.
QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type, 4) + data;
  QByteArray bytes(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), bytes.data());
  bytes += body;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(
      quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
      crc.data());
  return bytes + crc;
}

// The types of the chunks of a PNG file, in order, up to its end chunk.
std::vector<std::string> chunkTypes(const QByteArray& png) {
  std::vector<std::string> types;
  for (qsizetype at = 8; at + 8 <= png.size();) {
    const qint64 length = qFromBigEndian<quint32>(png.constData() + at);
    types.emplace_back(png.constData() + at + 4, 4);
    at += 12 + length;
    if (types.back() == "IEND") break;
  }
  return types;
}

// What the chunk filter made of a file, by name.
const char* pngKindName(png_chunks::PixelChunks::Kind kind) {
  using Kind = png_chunks::PixelChunks::Kind;
  return kind == Kind::whole ? "whole" : kind == Kind::copy ? "copy" : "refused";
}

TEST(PictureDecoding, APngIsDecodedFromTheChunksThatShapeItsPixels) {
  // Two pixels in a palette: the first opaque red, the second fully transparent.
  const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(2, header.data());
  qToBigEndian<quint32>(1, header.data() + 4);
  header[8] = 8;  // bits a sample
  header[9] = 3;  // palette
  const QByteArray ihdr = chunk("IHDR", header);
  const QByteArray plte = chunk("PLTE", QByteArray("\xFF\x00\x00\x00\x00\xFF", 6));
  const QByteArray trns = chunk("tRNS", QByteArray("\xFF\x00", 2));
  const QByteArray row("\x00\x00\x01", 3);  // no filter, then the two pixels' indexes
  QByteArray packed(64, '\0');
  uLongf packedSize = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef*>(row.constData()), uLong(row.size()));
  const QByteArray idat = chunk("IDAT", packed.first(qsizetype(packedSize)));
  const QByteArray iend = chunk("IEND", {});
  const QByteArray colours = chunk("gAMA", QByteArray("\x00\x00\xB1\x8F", 4)) +
                             chunk("sRGB", QByteArray(1, '\0')) +
                             chunk("sBIT", QByteArray("\x08\x08\x08", 3));
  const QByteArray metadata =
      chunk("tEXt", "Comment\0hello") +
      chunk("zTXt", QByteArray("Comment\0\0", 9) + qCompress("x").sliced(4)) +
      chunk("iCCP", QByteArray("icc\0\0", 5) + qCompress("profile").sliced(4)) +
      chunk("tIME", QByteArray(7, '\1')) + chunk("prVt", "of its own");
  const std::vector<std::string> pixelChunks{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};

  const struct {
    const char* name;
    QByteArray png;
    std::optional<std::vector<std::string>> kept;  // none: decoded as it is
  } cases[] = {
      {"pixel chunks only", signature + ihdr + plte + trns + idat + iend, std::nullopt},
      {"how its colours are meant", signature + ihdr + colours + plte + trns + idat + iend,
       std::nullopt},
      {"texts, a profile, a time and a chunk of its own",
       signature + ihdr + metadata + plte + trns + idat + metadata + iend, pixelChunks},
      {"bytes after its end", signature + ihdr + plte + trns + idat + iend + metadata,
       std::nullopt},
      {"a text after its end", signature + ihdr + plte + metadata + trns + idat + iend + "tail",
       pixelChunks},
      // A decoder takes the first of each and warns of every other.
      {"its colour chunks and transparency twice",
       signature + ihdr + colours + colours + plte + trns + trns + idat + colours + iend,
       std::vector<std::string>{"IHDR", "gAMA", "sRGB", "sBIT", "PLTE", "tRNS", "IDAT", "IEND"}},
  };
  using Kind = png_chunks::PixelChunks::Kind;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const png_chunks::PixelChunks copy = png_chunks::pixelChunksOnly(c.png);
    ASSERT_STREQ(pngKindName(copy.kind), pngKindName(c.kept ? Kind::copy : Kind::whole));
    if (c.kept) {
      EXPECT_EQ(chunkTypes(copy.bytes), *c.kept);
      EXPECT_EQ(copy.bytes.first(8), signature);
      EXPECT_TRUE(copy.bytes.endsWith(iend)) << "nothing after the end chunk is kept";
    }
    // The same two pixels either way: red, then transparent.
    const QImage picture =
        picture_decoding::decodeToFit(c.png, QSize(10, 10)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(2, 1));
    EXPECT_EQ(picture.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(picture.pixel(1, 0)), 0);
  }

  // A critical chunk of a kind the decoder does not know is its to refuse.
  const QByteArray unknownCritical = signature + ihdr + chunk("QRST", "x") + plte + idat + iend;
  EXPECT_STREQ(pngKindName(png_chunks::pixelChunksOnly(unknownCritical).kind), "whole");
}

// The head of a chunk of `type` that claims `length` bytes, with none of them.
QByteArray chunkHead(const char* type, quint32 length) {
  QByteArray head(4, '\0');
  qToBigEndian<quint32>(length, head.data());
  return head + QByteArray(type, 4);
}

// A chunk that claims more bytes than the file holds ends the file there: the copy stops before
// it, whatever it is and whatever follows, so that its decoding fails at once without ever making
// room for what the chunk claims. A kept chunk longer than its kind can be refuses the file.
TEST(PictureDecoding, APngEndsWhereAChunkRunsPastItsLastByte) {
  const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(1, header.data());
  qToBigEndian<quint32>(1, header.data() + 4);
  header[8] = 8;  // bits a sample
  header[9] = 2;  // red, green and blue
  const QByteArray ihdr = chunk("IHDR", header);
  const QByteArray row("\x00\xFF\x00\x00", 4);  // no filter, then one red pixel
  QByteArray packed(64, '\0');
  uLongf packedSize = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef*>(row.constData()), uLong(row.size()));
  const QByteArray idat = chunk("IDAT", packed.first(qsizetype(packedSize)));
  const QByteArray iend = chunk("IEND", {});
  const QByteArray text = chunk("tEXt", "Comment\0hello");
  constexpr quint32 kTwoGiB = 0x7FFFFFF0;
  using Kind = png_chunks::PixelChunks::Kind;

  const struct {
    const char* name;
    QByteArray png;
    Kind kind;
    QByteArray kept;  // for a copy
  } cases[] = {
      {"a text claiming 2 GiB after the header",
       signature + ihdr + chunkHead("tEXt", kTwoGiB) + "k", Kind::copy, signature + ihdr},
      {"a packed text claiming 2 GiB", signature + ihdr + chunkHead("zTXt", kTwoGiB) + "k",
       Kind::copy, signature + ihdr},
      {"an international text claiming 2 GiB", signature + ihdr + chunkHead("iTXt", kTwoGiB),
       Kind::copy, signature + ihdr},
      {"a suggested palette claiming 2 GiB", signature + ihdr + chunkHead("sPLT", kTwoGiB) + "k",
       Kind::copy, signature + ihdr},
      {"pixels, then a text claiming 2 GiB", signature + ihdr + idat + chunkHead("tEXt", kTwoGiB),
       Kind::copy, signature + ihdr + idat},
      {"a text left out, then one claiming 2 GiB and whole chunks",
       signature + ihdr + text + chunkHead("tEXt", kTwoGiB) + idat + iend, Kind::copy,
       signature + ihdr},
      {"pixels cut short", signature + ihdr + idat.first(idat.size() - 3), Kind::copy,
       signature + ihdr},
      {"a claim of 4 GiB", signature + ihdr + chunkHead("IDAT", 0xFFFFFFFF) + idat, Kind::copy,
       signature + ihdr},
      {"transparency of 257 bytes",
       signature + ihdr + chunk("tRNS", QByteArray(257, '\0')) + idat + iend,
       Kind::refused,
       {}},
      {"a gamma of 5 bytes",
       signature + ihdr + chunk("gAMA", QByteArray(5, '\1')) + idat + iend,
       Kind::refused,
       {}},
      {"chromaticities of 33 bytes",
       signature + ihdr + chunk("cHRM", QByteArray(33, '\1')) + idat + iend,
       Kind::refused,
       {}},
      {"a colour space of 2 bytes",
       signature + ihdr + chunk("sRGB", QByteArray(2, '\0')) + idat + iend,
       Kind::refused,
       {}},
      {"significant bits of 5 bytes",
       signature + ihdr + chunk("sBIT", QByteArray(5, '\x08')) + idat + iend,
       Kind::refused,
       {}},
      {"colour chunks at their longest",
       signature + ihdr + chunk("gAMA", QByteArray("\x00\x00\xB1\x8F", 4)) +
           chunk("sRGB", QByteArray(1, '\0')) + chunk("sBIT", QByteArray("\x08\x08\x08", 3)) +
           idat + iend,
       Kind::whole,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const png_chunks::PixelChunks copy = png_chunks::pixelChunksOnly(c.png);
    EXPECT_STREQ(pngKindName(copy.kind), pngKindName(c.kind));
    if (c.kind == Kind::copy) {
      EXPECT_EQ(copy.bytes, c.kept);
    }
    // Only a whole file is a picture.
    const QImage picture = picture_decoding::decodeToFit(c.png, QSize(10, 10));
    EXPECT_EQ(picture.isNull(), c.kind != Kind::whole);
  }
}

}  // namespace
