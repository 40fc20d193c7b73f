#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "brix_client_sink.h"
#include "call_log.h"

namespace vendor_test {

// A sink that records every call of brix_client_dll, keeps the last frame, and can be made
// slow to hold the decoder thread inside a frame delivery.
class RecordingBrixSink final : public IBrixClientSink {
 public:
  void onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) override;
  void onClipboardText(const char* text) override;
  void onEvent(const std::int32_t* event) override;
  void onRotation(std::int32_t rotation) override;
  void onReserved() override;

  std::vector<std::uint8_t> lastFrame(int& width, int& height) const;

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
