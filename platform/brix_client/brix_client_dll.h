#pragma once

#include <cstdint>

#include "brix_client_sink.h"

#define BRIX_CLIENT_EXPORT __attribute__((visibility("default")))

// Events the library reports through IBrixClientSink::onEvent as {kind, code}. The pod may
// also push events of its own kinds and codes, which are passed on unchanged.
struct BrixEvent {
  std::int32_t kind;
  std::int32_t code;
};
inline constexpr BrixEvent kBrixConnected{0, 0};     // logged in; frames follow
inline constexpr BrixEvent kBrixLinkLost{1, 1};      // the link broke ...
inline constexpr BrixEvent kBrixDisconnected{2, 2};  // ... and the client is disconnected
inline constexpr BrixEvent kBrixLoginRefused{2, 3};  // wrong token or unknown pod
inline constexpr BrixEvent kBrixUnreachable{2, 4};   // bad address or nobody answering

// One cloud phone's client. Operations are called on the owner's thread and never block on
// the network; frames come from a decoder thread and everything else from a network thread.
// Objects are freed only with delete_IBrixClient.
class IBrixClient {
 public:
  // 0: connects to address ("http://" host [":" port]; port 80 when absent) and streams pod
  // podId at width × height, bitrate and fps. flag is passed to the pod unchanged.
  virtual void connect(const char* token, const char* address, const char* podId,
                       std::int32_t width, std::int32_t height, std::int32_t bitrate,
                       std::int32_t fps, std::int32_t flag) = 0;
  // 1: ends the connection; no event is reported for it.
  virtual void disconnect() = 0;
  // 2: the sink that receives frames, clipboard text, events and rotation (borrowed).
  virtual void setSink(IBrixClientSink* sink) = 0;
  // 3: a touch at (x, y) on a canvas of the given size; action 0 down, 1 up, 2 move.
  virtual void sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                              std::uint16_t canvasWidth, std::uint16_t canvasHeight) = 0;
  // 4: a key event; action 0 down, 1 up; an Android key code.
  virtual void sendKeyEvent(std::int32_t action, std::int32_t keyCode, std::int32_t meta) = 0;
  // 5: types UTF-8 text on the phone; with viaClipboard it goes through the phone's clipboard.
  virtual void sendInputString(const char* text, bool viaClipboard) = 0;
  // 6: four values passed to the pod unchanged.
  virtual void sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) = 0;
  // 7: a picture (raw 1280 × 720 NV12) for the phone's camera.
  virtual void sendPicture(const std::uint8_t* bytes, std::int32_t length) = 0;
  // 8: the stream's size, bit rate and frame rate.
  virtual void setStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                              std::int32_t fps) = 0;
  // 9: control mode on or off.
  virtual void setControlMode(bool on) = 0;
  // 10: streaming on, or paused (no frames).
  virtual void setStreaming(bool on) = 0;
  // 11 and 12: one value each, passed to the pod unchanged.
  virtual void setAuxOptionA(std::int32_t value) = 0;
  virtual void setAuxOptionB(std::int32_t value) = 0;
  // 13: stores the pod's display mode (2 until the pod says otherwise).
  virtual void getDisplayMode(std::int32_t* mode) = 0;

 protected:
  ~IBrixClient() = default;
};

extern "C" {
// A new client, or null.
BRIX_CLIENT_EXPORT IBrixClient* create_IBrixClient();
// Stops the client's threads and frees it; no sink call happens after it returns.
BRIX_CLIENT_EXPORT void delete_IBrixClient(IBrixClient* client);
// Starts the library's log "logs/brix_client.log" under the current folder; once per process,
// a second call does nothing.
BRIX_CLIENT_EXPORT void initialize_Log();
BRIX_CLIENT_EXPORT void destroy_Log();
}
