#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "call_log.h"
#include "zorvplay.h"

namespace vendor_test {

// Drives the streaming-player SDK the way the unified client's adapter does: listener and
// display in one object, the connect sequence of one player and data source per connect, and
// a frame-ready hook that takes the frame-buffer lock itself. Records every notification.
class ZorvProbe final : public ZorvDataSourceListener, public VideoDisplayWinBase {
 public:
  ~ZorvProbe() override;

  void connect(const std::string& token, const std::string& host, std::uint16_t port,
               const std::string& podId, int width, int height, int bitrate, int fps);
  std::shared_ptr<ZorvDataSource> source() const;
  std::shared_ptr<ZorvPlayer> player() const;
  // The last converted frame and its size.
  std::vector<std::uint8_t> lastFrame(int& width, int& height) const;

  void onReconnecting(int attempt, int errorCode) override;
  void onConnected(std::uint32_t sourceId) override;
  void onDisconnected(int errorCode, const char* message) override;
  void onScreenRotation(int rotation) override;
  void onClipboardData(const char* json) override;
  void onFrameReady() override;

  CallLog log;

 private:
  std::shared_ptr<ZorvPlayer> _player;
  mutable std::mutex _frameMutex;
  std::vector<std::uint8_t> _lastFrame;
  int _lastWidth = 0;
  int _lastHeight = 0;
};

}  // namespace vendor_test
