/*
 * Counts and logs each callback of the sink and keeps a copy of the latest frame, which
 * lastFrame() hands out under the same mutex.
 */
#include "recording_brix_sink.h"

#include <thread>

namespace vendor_test {

void RecordingBrixSink::onVideoFrame(const std::uint8_t* pixels, std::int32_t width,
                                     std::int32_t height) {
  ++totalCalls;
  insideFrame = true;
  {
    std::lock_guard lock(_frameMutex);
    // Copied because the log entry holds only the size; four bytes a pixel, rows without gaps.
    _lastFrame.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    _lastWidth = width;
    _lastHeight = height;
  }
  log.add({"frame", {width, height}, {}, {}});
  // Sleeps with the mutex released and `insideFrame` still true, so a test can read lastFrame()
  // while the delivering thread is held here.
  if (int delay = frameDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  insideFrame = false;
}

void RecordingBrixSink::onClipboardText(const char* text) {
  ++totalCalls;
  log.add({"clipboard", {}, text, {}});
}

void RecordingBrixSink::onEvent(const std::int32_t* event) {
  ++totalCalls;
  log.add({"event", {event[0], event[1]}, {}, {}});
}

void RecordingBrixSink::onRotation(std::int32_t rotation) {
  ++totalCalls;
  log.add({"rotation", {rotation}, {}, {}});
}

void RecordingBrixSink::onReserved() {
  ++totalCalls;
  log.add({"reserved", {}, {}, {}});
}

std::vector<std::uint8_t> RecordingBrixSink::lastFrame(int& width, int& height) const {
  std::lock_guard lock(_frameMutex);
  width = _lastWidth;
  height = _lastHeight;
  return _lastFrame;
}

}  // namespace vendor_test
