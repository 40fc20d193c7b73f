/*
 * Holds a copy of the latest video frame and paints it scaled and centred in the widget. SetFrame
 * stores the pixels under the mutex and posts the widget work, which refits the display rectangle
 * and asks for a repaint. Resizing and moving refit it as well, and painting draws the stored
 * pixels into that rectangle.
 */
#include "control/video_canvas.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "thread_handoff/queued_call.h"

namespace {

// Rounds to the nearest integer, halves to even.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Rounds to the nearest multiple, but never below one: with alignment 4, 1081 becomes 1080 and 1
// becomes 4. A tie goes to the even multiple, so 1082 (270.5 × 4) also becomes 1080.
int Aligned(int side, int alignment) {
  const int aligned = RoundHalfEven(static_cast<double>(side) / alignment) * alignment;
  return aligned < alignment ? alignment : aligned;
}

constexpr int kFullSizeTolerance = 16;

}  // namespace

CanvasRect fitAspectRect(const CanvasRect& area, double ratio, int max_width, int max_height,
                         int alignment) {
  if (area.empty()) return {};
  int full_width = area.width();
  int full_height = area.height();
  if (max_width > 0 && max_width < full_width) full_width = max_width;
  if (max_height > 0 && max_height < full_height) full_height = max_height;

  int width = full_width;
  int height = full_height;
  if (ratio > 0) {
    // A ratio above the area's own means the height is the limit. In 400 × 600 (1.5), ratio 2
    // gives 300 × 600, while ratio 1 gives 400 × 400.
    if (ratio > static_cast<double>(full_height) / full_width) {
      width = RoundHalfEven(full_height / ratio);
    } else {
      height = RoundHalfEven(full_width * ratio);
    }
  }
  if (alignment > 1) {
    width = Aligned(width, alignment);
    height = Aligned(height, alignment);
  }
  // Done after the alignment, which can round a side past the available size: 102 becomes 104 and
  // is brought back to 102 here.
  if (std::abs(full_width - width) <= kFullSizeTolerance) width = full_width;
  if (std::abs(full_height - height) <= kFullSizeTolerance) height = full_height;

  CanvasRect fitted;
  // Centred in the whole area, not in the capped size; of 5 spare pixels, 2 go to the left and 3
  // to the right.
  fitted.left = area.left + (area.right - width - area.left) / 2;
  fitted.top = area.top + (area.bottom - height - area.top) / 2;
  fitted.right = fitted.left + width;
  fitted.bottom = fitted.top + height;
  return fitted;
}

VideoCanvas::VideoCanvas(QWidget* parent) : QWidget(parent) {}

void VideoCanvas::SetFrame(const std::uint8_t* pixels, int width, int height) {
  {
    std::lock_guard lock(_mutex);
    // An unusable frame drops the stored one, so the next paint draws nothing.
    if (pixels == nullptr || width <= 0 || height <= 0) {
      _pixels.clear();
      _frameWidth = 0;
      _frameHeight = 0;
    } else {
      _pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
      _frameWidth = width;
      _frameHeight = height;
    }
  }
  thread_handoff::PostQueued(this, [this] {
    FollowPosition();
    // Needed even when the rectangle stays the same, since FollowPosition repaints only on a
    // change and the pixels are new.
    update();
  });
}

CanvasRect VideoCanvas::UpdateDisplayRect(int width, int height, bool repaint) {
  CanvasRect fitted;
  if (width >= 1 && height >= 1) {
    const CanvasRect area{0, 0, this->width(), this->height()};
    fitted =
        fitAspectRect(area, static_cast<double>(height) / width, kMaxWidth, kMaxHeight, kAlignment);
  }
  if (!(fitted == _displayRect)) {
    _displayRect = fitted;
    if (repaint) update();
  }
  return _displayRect;
}

void VideoCanvas::FollowPosition() {
  int width = 0;
  int height = 0;
  {
    std::lock_guard lock(_mutex);
    width = _frameWidth;
    height = _frameHeight;
  }
  UpdateDisplayRect(width, height, true);
}

void VideoCanvas::resizeEvent(QResizeEvent*) { FollowPosition(); }

void VideoCanvas::moveEvent(QMoveEvent*) { FollowPosition(); }

void VideoCanvas::paintEvent(QPaintEvent*) {
  // Held until the drawing is done: the QImage below borrows the stored bytes without copying, and
  // SetFrame could otherwise replace them meanwhile.
  std::lock_guard lock(_mutex);
  if (_pixels.empty() || _frameWidth <= 0 || _frameHeight <= 0 || _displayRect.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const QImage frame(_pixels.data(), _frameWidth, _frameHeight, _frameWidth * 4,
                     QImage::Format_ARGB32);
  painter.drawImage(
      QRect(_displayRect.left, _displayRect.top, _displayRect.width(), _displayRect.height()),
      frame);
}

std::unique_ptr<QWidget> CreateControl(std::string_view class_name) {
  if (class_name == "VideoCanvas") return std::make_unique<VideoCanvas>();
  return nullptr;
}
