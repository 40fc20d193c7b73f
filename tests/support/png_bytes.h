#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace test_support {

// The picture encoded as a PNG file's bytes, as a server would serve it.
inline QByteArray pngBytes(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

}  // namespace test_support
