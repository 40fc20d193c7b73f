/*
 * Keeps the latest frame in one buffer, reused while the size stays the same, and lends it to a
 * reader in place. One mutex covers pixels, size and flag, so a reader cannot see half a frame.
 */
#include "control/frame_store.h"

#include <cstring>

namespace {
constexpr int kInitialWidth = 720;
constexpr int kInitialHeight = 1280;
}  // namespace

FrameStore::FrameStore()
    : _pixels(static_cast<std::size_t>(kInitialWidth) * kInitialHeight * 4),
      _width(kInitialWidth),
      _height(kInitialHeight) {}

void FrameStore::Store(int width, int height, const std::uint8_t* pixels) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  std::lock_guard lock(_mutex);
  if (width != _width || height != _height) {
    _width = width;
    _height = height;
    _pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  }
  // The length comes from the buffer, so the source must hold that many bytes with no row padding.
  std::memcpy(_pixels.data(), pixels, _pixels.size());
  _hasFrame = true;
}

void FrameStore::Use(const std::function<void(const QImage& frame)>& use) const {
  std::lock_guard lock(_mutex);
  if (!_hasFrame) return;
  // The image borrows the buffer, so it must not outlive the callback.
  const QImage frame(_pixels.data(), _width, _height, _width * 4, QImage::Format_RGB32);
  use(frame);
}

bool FrameStore::has_frame() const {
  std::lock_guard lock(_mutex);
  return _hasFrame;
}

QSize FrameStore::size() const {
  std::lock_guard lock(_mutex);
  return {_width, _height};
}
