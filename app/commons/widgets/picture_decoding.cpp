#include "commons/widgets/picture_decoding.h"

#include <QBuffer>
#include <QImageReader>
#include <array>
#include <utility>

#include "commons/widgets/jpeg_segments.h"

namespace picture_decoding {

namespace {

bool tooLarge(QSize size) {
  return size.width() > kMaxSide || size.height() > kMaxSide ||
         qint64(size.width()) * size.height() > kMaxPixels;
}

// Whether a JPEG file's structure stays within what a real picture has: told from its markers
// alone, before a decoder reads a scan of it.
bool jpegWithinBounds(const QByteArray& bytes) {
  const jpeg_segments::Census census = jpeg_segments::count(bytes);
  return census.scans <= kMaxJpegScans && census.segments <= kMaxJpegSegments;
}

bool startsWith(const QByteArray& bytes, qsizetype at, QByteArrayView magic) {
  return bytes.size() >= at + magic.size() &&
         QByteArrayView(bytes).sliced(at, magic.size()) == magic;
}

}  // namespace

QByteArray rasterFormat(const QByteArray& bytes) {
  static const std::array<std::pair<const char*, QByteArrayView>, 5> signatures{{
      {"png", QByteArrayView("\x89PNG\r\n\x1a\n", 8)},
      {"jpeg", QByteArrayView("\xFF\xD8\xFF", 3)},
      {"gif", QByteArrayView("GIF87a", 6)},
      {"gif", QByteArrayView("GIF89a", 6)},
      {"bmp", QByteArrayView("BM", 2)},
  }};
  for (const auto& [format, magic] : signatures) {
    if (startsWith(bytes, 0, magic)) return format;
  }
  // A RIFF container: "RIFF", its length, then the kind of its content.
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return "webp";
  return {};
}

QImage decodeToFit(const QByteArray& bytes, QSize shown) {
  const QByteArray format = rasterFormat(bytes);
  if (format.isEmpty()) return {};
  if (format == "jpeg" && !jpegWithinBounds(bytes)) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // Only the handler of that format may read the bytes: left to guess, a reader with no handler
  // for the format (WebP without its plug-in) offers the bytes to every plug-in installed, the
  // vector one among them.
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  const QSize full = reader.size();
  if (!full.isValid() || full.isEmpty() || tooLarge(full)) return {};
  if (shown.isValid() && !shown.isEmpty() &&
      (full.width() > shown.width() || full.height() > shown.height())) {
    // Formats that can (JPEG) decode straight at the smaller size; the others are scaled once.
    reader.setScaledSize(full.scaled(shown, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  return reader.read();
}

}  // namespace picture_decoding
