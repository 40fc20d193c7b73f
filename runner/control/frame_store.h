#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The latest frame of a control window: written by the session's frame thread, read by the
// window's paint, both under the store's mutex. Pixels are BGRA, rows top-down.
class FrameStore {
 public:
  FrameStore();

  // Copies width × height × 4 bytes; the buffer follows the frame's size. Any thread.
  void Store(int width, int height, const std::uint8_t* pixels);
  // Calls `use` under the mutex with an image over the stored pixels (alpha ignored), or does
  // nothing while no frame was stored.
  void Use(const std::function<void(const QImage& frame)>& use) const;
  bool has_frame() const;
  QSize size() const;

 private:
  mutable std::mutex _mutex;
  std::vector<std::uint8_t> _pixels;
  int _width;
  int _height;
  bool _hasFrame = false;
};
