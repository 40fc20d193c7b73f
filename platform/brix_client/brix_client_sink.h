#pragma once

#include <cstdint>

// What brix_client_dll calls back, on its own threads, for the client's owner. The slot order
// is fixed: the library calls slot 0 for frames, 1 for clipboard text, 2 for events, 3 for
// rotation; slot 4 is spare and never called. Sinks are never deleted through this interface.
class IBrixClientSink {
 public:
  // One frame: width × height pixels of 4 bytes (blue, green, red, alpha), rows top-down,
  // stride width × 4. Valid only during the call.
  virtual void onVideoFrame(const std::uint8_t* pixels, std::int32_t width,
                            std::int32_t height) = 0;
  // NUL-terminated UTF-8 text that the phone put on its clipboard; valid only during the call.
  virtual void onClipboardText(const char* text) = 0;
  // Points at two integers {kind, code} (see BrixEvent); valid only during the call.
  virtual void onEvent(const std::int32_t* event) = 0;
  // The phone's screen rotation in quarter turns.
  virtual void onRotation(std::int32_t rotation) = 0;
  virtual void onReserved() = 0;

 protected:
  ~IBrixClientSink() = default;
};
