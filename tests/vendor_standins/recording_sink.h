#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "call_log.h"

namespace vendor_test {

// A sink that records every call a library makes, keeps the last frame, and can be made slow
// to hold the delivering thread inside a frame. SinkInterface is the five-slot sink interface
// as the test declares it (frame, clipboard text, event, rotation, spare).
template <class SinkInterface>
class RecordingSink final : public SinkInterface {
 public:
  void onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) override {
    ++totalCalls;
    insideFrame = true;
    {
      std::lock_guard lock(_frameMutex);
      _lastFrame.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
      _lastWidth = width;
      _lastHeight = height;
    }
    log.add({"frame", {width, height}, {}});
    if (int delay = frameDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    insideFrame = false;
  }
  void onClipboardText(const char* text) override {
    ++totalCalls;
    log.add({"clipboard", {}, text});
  }
  void onEvent(const std::int32_t* event) override {
    ++totalCalls;
    log.add({"event", {event[0], event[1]}, {}});
  }
  void onRotation(std::int32_t rotation) override {
    ++totalCalls;
    log.add({"rotation", {rotation}, {}});
  }
  void onReserved() override {
    ++totalCalls;
    log.add({"reserved", {}, {}});
  }

  std::vector<std::uint8_t> lastFrame(int& width, int& height) const {
    std::lock_guard lock(_frameMutex);
    width = _lastWidth;
    height = _lastHeight;
    return _lastFrame;
  }
  // Waits for n frames more than have arrived so far.
  bool waitForMoreFrames(std::size_t n) const {
    return log.waitForCount("frame", log.count("frame") + n);
  }

  CallLog log;
  std::atomic<long> totalCalls{0};
  std::atomic<bool> insideFrame{false};
  std::atomic<int> frameDelayMs{0};

 private:
  mutable std::mutex _frameMutex;
  std::vector<std::uint8_t> _lastFrame;
  int _lastWidth = 0;
  int _lastHeight = 0;
};

}  // namespace vendor_test
