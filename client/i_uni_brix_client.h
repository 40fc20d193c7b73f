#pragma once

#include <cstdint>

#include "brix_external_sink.h"

// One cloud phone's client, the same for every supplier code. The slot order is the binary
// interface: the runner calls these slots by position. No operation reports an error;
// connection trouble arrives as sink events. Freed only with delete_IUniBrixClient.
class IUniBrixClient {
 public:
  // 0: connects and streams at width × height, bitrate and fps; port may be empty.
  virtual void connect(const char* token, const char* url, const char* port, const char* podId,
                       std::int32_t width, std::int32_t height, std::int32_t bitrate,
                       std::int32_t fps, std::int32_t flag) = 0;
  // 1
  virtual void disconnect() = 0;
  // 2: borrowed until delete_IUniBrixClient returns.
  virtual void setSink(BrixExternalSink* sink) = 0;
  // 3: action 0 down, 1 up, 2 move; (x, y) on a canvas of the given size.
  virtual void sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                              std::uint16_t canvasWidth, std::uint16_t canvasHeight) = 0;
  // 4
  virtual void sendKeyEvent(std::int32_t action, std::int32_t keyCode, std::int32_t meta) = 0;
  // 5: UTF-8 text typed on the phone.
  virtual void sendInputString(const char* text, bool flag) = 0;
  // 6: UTF-8 text for the phone's clipboard.
  virtual void copyToRemote(const char* text, std::int32_t length) = 0;
  // 7
  virtual void sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) = 0;
  // 8
  virtual void sendPicture(const std::uint8_t* bytes, std::int32_t length) = 0;
  // 9
  virtual void sendStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                               std::int32_t fps) = 0;
  // 10
  virtual void setControlMode(bool on) = 0;
  // 11: streaming on, or paused.
  virtual void setStreaming(bool on) = 0;
  // 12, 13
  virtual void setAuxOptionA(std::int32_t value) = 0;
  virtual void setAuxOptionB(std::int32_t value) = 0;
  // 14: stores the phone's display mode, or leaves the value as it is.
  virtual void getDisplayMode(std::int32_t* mode) = 0;
  // 15-19: side keys.
  virtual void pressVolumeUp() = 0;
  virtual void pressVolumeDown() = 0;
  virtual void pressBack() = 0;
  virtual void pressHome() = 0;
  virtual void pressAppSwitch() = 0;
  // 20: quality level 0-4 ("自动", "超清", "高清", "流畅", "极速"); others do nothing.
  virtual void setQuality(std::int32_t level) = 0;
  // 21: a Windows virtual-key code.
  virtual void sendVirtualKey(std::int32_t virtualKey) = 0;
  // 22: asks the host for a picture file (see picture_file_chooser.h) and sends it.
  virtual void injectPicture() = 0;

 protected:
  ~IUniBrixClient() = default;
};
