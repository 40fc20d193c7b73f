#include "commons/widgets/picture_decoding.h"

#include <QBuffer>
#include <QImageReader>

namespace picture_decoding {

namespace {

bool tooLarge(QSize size) {
  return size.width() > kMaxSide || size.height() > kMaxSide ||
         qint64(size.width()) * size.height() > kMaxPixels;
}

}  // namespace

QImage decodeToFit(const QByteArray& bytes, QSize shown) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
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
