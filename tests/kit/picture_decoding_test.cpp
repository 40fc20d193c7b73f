// Pictures from outside, decoded by the format their own bytes name: each raster format the
// service may send comes out at the size it is shown, and anything else (vector pictures, icons,
// text) is refused whatever it calls itself.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "commons/widgets/picture_decoding.h"

namespace {

// A 400 × 100 picture in `format`, written by Qt's own writer.
QByteArray encoded(const char* format) {
  QImage picture(400, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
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

}  // namespace
