/*
 * Makes a 1280 × 720 BMP out of a picture file, turned a quarter turn anticlockwise and
 * letterboxed. rotateAndFitPicture drives the chain of load, turn, fit and save; a step hands a
 * new QImage to the next, and a null image is the failure signal that ends the chain. Turning
 * comes before fitting because the letterbox depends on the turned proportions.
 */
#include "picture_transform.h"

#include <iostream>

#include <QPainter>

namespace lumo_client {

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr QRgb kOpaqueBlack = 0xff000000;

}  // namespace

QImage rotatePictureLeft(const QImage& picture) {
  QImage rotated(picture.height(), picture.width(), QImage::Format_ARGB32);
  if (picture.isNull() || rotated.isNull()) return {};
  rotated.fill(kOpaqueBlack);
  QPainter painter;
  if (!painter.begin(&rotated)) return {};
  // Moving to the target's centre, turning, then moving back by half the source size puts both
  // centres on one point. For a 100 × 50 source, corner (0, 0) lands at (0, 100), the bottom left
  // of the 50 × 100 result.
  painter.translate(rotated.width() / 2.0, rotated.height() / 2.0);
  painter.rotate(-90);
  painter.translate(-picture.width() / 2.0, -picture.height() / 2.0);
  painter.drawImage(0, 0, picture);
  painter.end();
  return rotated;
}

// Both sizes must be positive. For 1080 × 1920 the ratio is 0.5625, so the height is 720, the
// width 405 and x is 875 / 2 = 437 after integer division.
LetterboxRect letterboxIn1280x720(int width, int height) {
  double ratio = static_cast<double>(width) / height;
  int fittedWidth, fittedHeight;
  if (ratio > 16.0 / 9.0) {
    fittedWidth = kFrameWidth;
    fittedHeight = static_cast<int>(kFrameWidth / ratio);
  } else {
    fittedHeight = kFrameHeight;
    fittedWidth = static_cast<int>(ratio * kFrameHeight);
  }
  return {(kFrameWidth - fittedWidth) / 2, (kFrameHeight - fittedHeight) / 2, fittedWidth,
          fittedHeight};
}

QImage fitPictureInto1280x720(const QImage& picture) {
  if (picture.isNull()) return {};
  LetterboxRect box = letterboxIn1280x720(picture.width(), picture.height());
  std::cout << "缩放后尺寸: " << box.width << "×" << box.height << "（目标1280×720）" << std::endl;
  QImage scaled =
      picture.scaled(box.width, box.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage frame(kFrameWidth, kFrameHeight, QImage::Format_ARGB32);
  if (scaled.isNull() || frame.isNull()) {
    std::cerr << "缩放失败" << std::endl;
    return {};
  }
  // A new QImage has uninitialised pixels, so without this fill the bars beside the picture would
  // hold garbage.
  frame.fill(kOpaqueBlack);
  QPainter painter;
  if (!painter.begin(&frame)) return {};
  painter.drawImage(box.x, box.y, scaled);
  painter.end();
  return frame;
}

bool rotateAndFitPicture(const std::string& source, const std::string& target) {
  QImage picture(QString::fromStdString(source));
  if (picture.isNull()) {
    std::cerr << "无法加载图片: " << source << std::endl;
    return false;
  }
  std::cout << "原图尺寸: " << picture.width() << "×" << picture.height() << std::endl;
  QImage rotated = rotatePictureLeft(picture);
  if (rotated.isNull()) {
    std::cerr << "旋转失败" << std::endl;
    return false;
  }
  std::cout << "旋转后尺寸: " << rotated.width() << "×" << rotated.height() << std::endl;
  QImage fitted = fitPictureInto1280x720(rotated);
  // The explicit format makes the file a BMP whatever extension target has.
  return !fitted.isNull() && fitted.save(QString::fromStdString(target), "BMP");
}

}  // namespace lumo_client
