/*
 * Turns pictures into raw NV12. convertBmpToNv12File loads an image through Qt, packs its pixels
 * as 32-bit BGRA, sizes the output with nv12Size and lets bgraToNv12 fill it before writing the
 * file. The buffer size and the loops must agree on the layout: a full Y plane, then one U, V pair
 * per 2 × 2 block.
 */
#include "nv12.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include <QFile>
#include <QImage>

namespace lumo_client {

namespace {

struct Rgb {
  double r, g, b;
};

Rgb rgbAt(const std::uint8_t* pixels, int width, int x, int y) {
  // Bytes lie in the order B, G, R, A; alpha is ignored. Widening y first keeps the offset from
  // overflowing int.
  const std::uint8_t* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
  return {static_cast<double>(p[2]), static_cast<double>(p[1]), static_cast<double>(p[0])};
}

int uOf(const Rgb& c) {
  return static_cast<int>(-0.14713 * c.r - 0.28886 * c.g + 0.436 * c.b + 128);
}

// May leave the byte range: pure red gives 0.615 × 255 + 128 = 284, which is clamped only after
// averaging.
int vOf(const Rgb& c) {
  return static_cast<int>(0.615 * c.r - 0.51499 * c.g - 0.10001 * c.b + 128);
}

std::uint8_t clampToByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

std::size_t nv12Size(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // 4 × 4 needs 16 + 8 = 24 bytes. With an odd height the last row has Y but no chroma: 4 × 5
  // needs 20 + 8 = 28.
  return w * h + (h / 2) * w;
}

void bgraToNv12(const std::uint8_t* pixels, int width, int height, std::uint8_t* output) {
  if (!pixels || !output || width <= 0 || height <= 0) return;
  std::uint8_t* y = output;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      Rgb c = rgbAt(pixels, width, column, row);
      *y++ = static_cast<std::uint8_t>(0.587 * c.g + 0.299 * c.r + 0.114 * c.b);
    }
  }
  std::uint8_t* uv = output + static_cast<std::size_t>(width) * height;
  for (int row = 0; row + 1 < height; row += 2) {
    for (int column = 0; column + 1 < width; column += 2) {
      int uSum = 0, vSum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          Rgb c = rgbAt(pixels, width, column + dx, row + dy);
          uSum += uOf(c);
          vSum += vOf(c);
        }
      }
      *uv++ = clampToByte(uSum / 4);
      *uv++ = clampToByte(vSum / 4);
    }
  }
}

bool convertBmpToNv12File(const std::string& source, const std::string& target) {
  QImage picture(QString::fromStdString(source));
  // An unreadable picture passes this test and is reported by the null check after the conversion.
  if (!picture.isNull() && picture.width() % 2 != 0) {
    std::cerr << "图片宽度必须是偶数" << std::endl;
    return false;
  }
  QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) {
    std::cerr << "无法锁定位图数据" << std::endl;
    return false;
  }
  const int width = argb.width(), height = argb.height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(rowBytes * height);
  for (int row = 0; row < height; ++row) {
    // Copied row by row because bgraToNv12 expects rows without padding, whatever stride the image
    // uses.
    std::memcpy(pixels.data() + rowBytes * row, argb.constScanLine(row), rowBytes);
  }
  std::vector<std::uint8_t> nv12(nv12Size(width, height), 0);
  bgraToNv12(pixels.data(), width, height, nv12.data());

  QFile out(QString::fromStdString(target));
  // A short write counts as failure, just like a file that cannot be opened.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(reinterpret_cast<const char*>(nv12.data()), static_cast<qint64>(nv12.size())) !=
          static_cast<qint64>(nv12.size())) {
    std::cerr << "无法创建输出文件: " << target << std::endl;
    return false;
  }
  return true;
}

}  // namespace lumo_client
