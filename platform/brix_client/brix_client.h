#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "brix_client_dll.h"
#include "frame_pacer.h"
#include "phone_screen_model.h"
#include "pod_link.h"

namespace brix {

// The library's client: a link to the pod simulator on a network thread (login, commands,
// forwarded calls) and a decoder thread that draws the pod's screen at the requested size and
// rate. The sink is called only from those two threads, both joined on destruction.
class BrixClient final : public IBrixClient, private podsim::PodLinkEvents {
 public:
  BrixClient();
  ~BrixClient();

  void connect(const char* token, const char* address, const char* podId, std::int32_t width,
               std::int32_t height, std::int32_t bitrate, std::int32_t fps,
               std::int32_t flag) override;
  void disconnect() override;
  void setSink(IBrixClientSink* sink) override;
  void sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                      std::uint16_t canvasWidth, std::uint16_t canvasHeight) override;
  void sendKeyEvent(std::int32_t action, std::int32_t keyCode, std::int32_t meta) override;
  void sendInputString(const char* text, bool viaClipboard) override;
  void sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override;
  void sendPicture(const std::uint8_t* bytes, std::int32_t length) override;
  void setStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                      std::int32_t fps) override;
  void setControlMode(bool on) override;
  void setStreaming(bool on) override;
  void setAuxOptionA(std::int32_t value) override;
  void setAuxOptionB(std::int32_t value) override;
  void getDisplayMode(std::int32_t* mode) override;

 private:
  void onLinkReady(const podsim::Json& welcome) override;
  void onLinkRefused(const std::string& reason) override;
  void onLinkDown(podsim::LinkFailure failure) override;
  void onLinkCommand(const podsim::Json& command) override;

  void forward(int op, podsim::Json args);
  void emitEvent(std::int32_t kind, std::int32_t code);
  void produceFrame();
  // Frames flow only while logged in and not paused; called with _mutex held.
  void updatePacerLocked();

  std::atomic<IBrixClientSink*> _sink{nullptr};
  podsim::PhoneScreenModel _screen;

  std::mutex _mutex;  // guards the fields below
  std::int32_t _width = 288;
  std::int32_t _height = 512;
  bool _streaming = true;
  bool _linkReady = false;
  std::int32_t _displayMode = 2;

  std::vector<std::uint8_t> _frame;  // decoder thread only
  podsim::FramePacer _pacer;
  podsim::PodLink _link;
};

}  // namespace brix
