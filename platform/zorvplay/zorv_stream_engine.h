#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "frame_pacer.h"
#include "phone_screen_model.h"
#include "pod_link.h"
#include "video_display_win_base.h"
#include "zorv_data_source_listener.h"

namespace zorv_detail {

// The working part of a data source: the link to the pod simulator (network thread, with
// reconnection) and the render thread that "decodes" the pod's screen at the level's size
// and presents it to the display. Listener notifications come from the network thread.
//
// Memory: a streaming phone holds one frame, the display's frame buffer, into which each frame
// is decoded directly (scaled frames go through the pacing thread's scratch buffer). A paused,
// disconnected or stopped stream frees it.
class StreamEngine final : private podsim::PodLinkEvents {
 public:
  StreamEngine(std::uint32_t id, ZorvDataSourceListener* listener);
  ~StreamEngine();

  std::uint32_t id() const { return _id; }

  void setLoginParams(std::string host, std::uint16_t port, int transport, std::string token,
                      std::string podId, int reserved);
  void setBusinessType(int type);
  void setPlayParams(podsim::Json params, int width, int height, int fps);
  void setVideoLevel(int stream, int width, int height, int level, int bitrate, int fps);
  void screenCast(int mode);

  void start(VideoDisplayWinBase* display, bool hardwareAcceleration);
  void stop();
  // Forwards an input call to the pod while the stream runs.
  void forward(const char* op, podsim::Json args, const std::uint8_t* picture = nullptr,
               std::size_t pictureSize = 0);

  // Shows input on the pod's screen: a touch in decoded-video pixels, the typed text.
  void showTouch(int x, int y);
  void showTypedText(std::string text);

 private:
  void onLinkReady(const podsim::Json& welcome) override;
  void onLinkRefused(const std::string& reason) override;
  void onLinkRetrying(int attempt, podsim::LinkFailure failure) override;
  void onLinkDown(podsim::LinkFailure failure) override;
  void onLinkCommand(const podsim::Json& command) override;

  void produceFrame();
  void setLinkReady(bool ready);
  // Runs the pacer while frames are wanted; while they are not, the display keeps no frame.
  void updatePacerLocked();

  const std::uint32_t _id;
  ZorvDataSourceListener* const _listener;
  podsim::PhoneScreenModel _screen;

  std::mutex _mutex;  // guards the settings below
  std::string _host;
  std::uint16_t _port = 0;
  int _transport = 0;
  std::string _token;
  std::string _podId;
  int _loginReserved = 0;
  int _businessType = 0;
  podsim::Json _playParams = podsim::Json::object();
  podsim::Json _videoLevel = podsim::Json::object();
  int _width = 288;
  int _height = 512;
  int _castMode = 1;
  bool _linkReady = false;
  VideoDisplayWinBase* _display = nullptr;  // set while started
  bool _producing = false;                  // the render thread is presenting a frame
  podsim::FramePacer _pacer;
  podsim::PodLink _link;
};

}  // namespace zorv_detail
