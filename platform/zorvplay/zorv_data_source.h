#pragma once

#include <cstdint>
#include <memory>

#include "zorv_data_source_listener.h"
#include "zorv_export.h"

namespace zorv_detail {
class StreamEngine;
}

// One pod's stream: login parameters, stream settings and input. A player starts it; until
// then the settings are only kept. Input is sent at once while the stream runs.
class ZORV_API ZorvDataSource {
 public:
  // listener is borrowed and called on the SDK's threads while the stream runs.
  ZorvDataSource(std::uint32_t id, ZorvDataSourceListener* listener);
  ~ZorvDataSource();
  ZorvDataSource(const ZorvDataSource&) = delete;
  ZorvDataSource& operator=(const ZorvDataSource&) = delete;

  std::uint32_t id() const;

  // transport and reserved are passed to the pod unchanged.
  void setLoginParams(const char* host, std::uint16_t port, int transport, const char* token,
                      const char* podId, int reserved);
  void setBusinessType(int type);
  // The stream's first settings; width, height and fps are used until setVideoLevel.
  void setPlayParams(const char* options, int codec, int width, int height, int maxFps, int fps,
                     int bitrate, int quality, int audio, int keyFrameInterval, int hardwareDecode,
                     int lowLatency, int reserved);
  // The decoded size, the SDK level, the bit rate and the frame rate (0 keeps the current).
  void setVideoLevel(int stream, int width, int height, int level, int bitrate, int fps);
  // 0 paused (no frames), 1 preview, 3 control.
  void screenCast(int mode);
  // Ends the stream: joins every thread of the source before returning.
  void stop();

  // action 0 down, 1 up, 2 move; pointCount points (at most 10 are sent).
  void sendTouchEvent(int action, int pointCount, const int* xs, const int* ys,
                      const float* pressures);
  // action 3 is a press (down and up); a Linux input key code.
  void sendKeyEvent(int action, int keyCode);
  void sendInputString(const char* text, int mode);
  void copyToRemote(const char* text, int length);
  void sendPicture(const std::uint8_t* bytes, int length);

 private:
  friend class ZorvPlayer;
  std::unique_ptr<zorv_detail::StreamEngine> _engine;
};
