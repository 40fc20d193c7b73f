#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

// A rectangle by its edges; right and bottom lie just outside it.
struct CanvasRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

// The rectangle of ratio height ÷ width that fits into `area`, centred in it: the area's size
// is first capped at the maxima (when above 0), both sides are rounded to multiples of
// `alignment` (when above 1), and a side within 16 pixels of the area's takes the area's.
CanvasRect fitAspectRect(const CanvasRect& area, double ratio, int max_width, int max_height,
                         int alignment);

// A control that paints one video frame letterboxed into its area with high-quality scaling.
// The runner offers it under the class name "VideoCanvas"; no window of the runner shows it.
class VideoCanvas : public QWidget {
 public:
  static constexpr int kMaxWidth = 2160;
  static constexpr int kMaxHeight = 4096;
  static constexpr int kAlignment = 4;

  explicit VideoCanvas(QWidget* parent = nullptr);

  // Keeps a copy of a BGRA frame (rows top-down, stride width × 4) and repaints. Any thread.
  void SetFrame(const std::uint8_t* pixels, int width, int height);
  // Fits the frame's proportions into the control; an empty rectangle when either side is
  // below 1. The control is repainted when the rectangle changed and `repaint` is set.
  CanvasRect UpdateDisplayRect(int width, int height, bool repaint);
  CanvasRect display_rect() const { return _displayRect; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void FollowPosition();

  mutable std::mutex _mutex;  // guards the frame
  std::vector<std::uint8_t> _pixels;
  int _frameWidth = 0;
  int _frameHeight = 0;
  CanvasRect _displayRect;
};

// The runner's control factory: a new VideoCanvas for the class name "VideoCanvas" (exactly),
// none for every other name.
std::unique_ptr<QWidget> CreateControl(std::string_view class_name);
