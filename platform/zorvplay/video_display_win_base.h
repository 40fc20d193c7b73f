#pragma once

#include <cstdint>
#include <memory>

#include "zorv_export.h"

namespace zorv_detail {
class DisplayFeed;
}

// The display a player renders into. After each decoded frame the SDK converts it to the
// destination format into the frame buffer while holding the frame-buffer lock, releases the
// lock and then calls onFrameReady() on its render thread, where an override may take the
// lock itself to read the buffer. The order of the virtual operations is part of the SDK's
// binary interface.
class ZORV_API VideoDisplayWinBase {
 public:
  VideoDisplayWinBase();
  VideoDisplayWinBase(const VideoDisplayWinBase&) = delete;
  VideoDisplayWinBase& operator=(const VideoDisplayWinBase&) = delete;

  virtual ~VideoDisplayWinBase();               // 0
  virtual void setLogId(std::uint32_t logId);   // 1: the data source's id, for log lines
  virtual void onScreenRotation(int rotation);  // 2: the phone turned (empty default)
  virtual void render();                        // 3: converts the newest frame, then 4
  virtual void onFrameReady();                  // 4: a converted frame is ready (empty default)

  // The converted frame's size; the pixel format is 32-bit blue, green, red, alpha whatever
  // format is given (-1 is the default). Sizes not above 0 mean the decoded size. A frame
  // whose orientation differs from the destination's is converted to the turned size.
  void setDstFormat(int pixelFormat, int width, int height, int flags);

  void lockFrameBuffer();
  void unlockFrameBuffer();
  // The converted frame (frameWidth × frameHeight × 4 bytes); read it under the lock. Null
  // while the stream is paused, cut off or stopped: the SDK then keeps no frame.
  std::uint8_t* frameBuffer() const;
  int frameWidth() const;
  int frameHeight() const;
  // The decoded video's size.
  int videoWidth() const;
  int videoHeight() const;
  std::uint32_t logId() const;

 private:
  friend class zorv_detail::DisplayFeed;
  struct State;
  std::unique_ptr<State> _state;
};
