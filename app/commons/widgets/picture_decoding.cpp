#include "commons/widgets/picture_decoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QtEndian>
#include <array>
#include <utility>

#include "commons/widgets/jpeg_segments.h"
#include "commons/widgets/png_chunks.h"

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

bool exceeds(QSize size, QSize shown) {
  return size.width() > shown.width() || size.height() > shown.height();
}

QSize fitted(QSize size, QSize shown) {
  return size.scaled(shown, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The logical screen of a GIF file (bytes 6 to 9, little-endian): the area its frames are placed
// on. Its decoder gives a picture of that size, whatever the size of the first frame, which is
// the size its reader tells.
QSize gifScreen(const QByteArray& bytes) {
  if (bytes.size() < 10) return {};
  return {qFromLittleEndian<quint16>(bytes.constData() + 6),
          qFromLittleEndian<quint16>(bytes.constData() + 8)};
}

bool startsWith(const QByteArray& bytes, qsizetype at, QByteArrayView magic) {
  return bytes.size() >= at + magic.size() &&
         QByteArrayView(bytes).sliced(at, magic.size()) == magic;
}

QMutex hookMutex;
DecodeHook& decodeHook() {
  static DecodeHook hook;
  return hook;
}

void runDecodeHook(const QByteArray& bytes) {
  DecodeHook hook;
  {
    QMutexLocker lock(&hookMutex);
    hook = decodeHook();
  }
  if (hook) hook(bytes);
}

}  // namespace

void setDecodeHook(DecodeHook hook) {
  QMutexLocker lock(&hookMutex);
  decodeHook() = std::move(hook);
}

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
  runDecodeHook(bytes);
  // Once for the process: the limit is Qt's, for every reader.
  static const bool limited = [] {
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
    return true;
  }();
  Q_UNUSED(limited);
  const QByteArray format = rasterFormat(bytes);
  if (format.isEmpty()) return {};
  if (format == "jpeg" && !jpegWithinBounds(bytes)) return {};
  QBuffer buffer;
  if (format == "png") {
    png_chunks::PixelChunks chunks = png_chunks::pixelChunksOnly(bytes);
    if (chunks.kind == png_chunks::PixelChunks::Kind::refused) return {};
    buffer.setData(chunks.kind == png_chunks::PixelChunks::Kind::copy ? std::move(chunks.bytes)
                                                                      : bytes);
  } else {
    buffer.setData(bytes);
  }
  buffer.open(QIODevice::ReadOnly);
  // Only the handler of that format may read the bytes: left to guess, a reader with no handler
  // for the format (WebP without its plug-in) offers the bytes to every plug-in installed, the
  // vector one among them.
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  QSize full = reader.size();
  if (format == "gif") full = full.expandedTo(gifScreen(bytes));
  if (!full.isValid() || full.isEmpty() || tooLarge(full)) return {};
  const bool bounded = shown.isValid() && !shown.isEmpty();
  // Formats that can (JPEG) decode straight at the smaller size.
  if (bounded && exceeds(full, shown) && reader.supportsOption(QImageIOHandler::ScaledSize)) {
    reader.setScaledSize(fitted(full, shown));
  }
  QImage picture = reader.read();
  // What came out is bounded too, whatever the header said.
  if (picture.isNull() || tooLarge(picture.size())) return {};
  if (bounded && exceeds(picture.size(), shown)) {
    picture = picture.scaled(fitted(picture.size(), shown), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
  }
  return picture;
}

}  // namespace picture_decoding
