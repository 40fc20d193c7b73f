/*
 * Keeps what the phone shows behind one mutex. Setters replace single fields, while snapshot
 * copies the whole content, so drawing can go on after the lock is released. Nothing here clears a
 * touch, so the last one stays.
 */
#include "phone_screen_model.h"

#include <algorithm>
#include <utility>

namespace podsim {

void PhoneScreenModel::setPod(std::string id, std::string name) {
  std::lock_guard lock(_mutex);
  _content.podId = std::move(id);
  _content.podName = std::move(name);
}

void PhoneScreenModel::touch(int x, int y, int canvasWidth, int canvasHeight) {
  if (canvasWidth <= 0 || canvasHeight <= 0) return;
  std::lock_guard lock(_mutex);
  _content.hasTouch = true;
  // Stored as a fraction so that it fits any frame size: x 270 on a canvas 1080 wide becomes 0.25.
  _content.touchX = std::clamp(static_cast<double>(x) / canvasWidth, 0.0, 1.0);
  _content.touchY = std::clamp(static_cast<double>(y) / canvasHeight, 0.0, 1.0);
}

void PhoneScreenModel::setTypedText(std::string text) {
  std::lock_guard lock(_mutex);
  _content.typedText = std::move(text);
}

void PhoneScreenModel::setRotation(int rotation) {
  std::lock_guard lock(_mutex);
  _content.rotation = rotation;
}

PhoneScreenContent PhoneScreenModel::snapshot() const {
  std::lock_guard lock(_mutex);
  return _content;
}

void orientFrameSize(int rotation, int& width, int& height) {
  if (rotation == 1 || rotation == 3) std::swap(width, height);
}

}  // namespace podsim
