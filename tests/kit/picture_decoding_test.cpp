// Pictures from outside, decoded by the format their own bytes name: each raster format the
// service may send comes out at the size it is shown, and anything else (vector pictures, icons,
// text) is refused whatever it calls itself; a JPEG file of more scans or segments than any real
// picture has is refused from its structure, told as its decoder would walk it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "commons/widgets/jpeg_segments.h"
#include "commons/widgets/picture_decoding.h"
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

}  // namespace
