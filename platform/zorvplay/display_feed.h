#pragma once

#include <cstdint>
#include <functional>

class VideoDisplayWinBase;

namespace zorv_detail {

// The SDK's side door into a display.
class DisplayFeed {
 public:
  // Writes a decoded frame (width × height, BGRA) into the memory it is given.
  using Decode = std::function<void(std::uint8_t* bgra)>;

  // Decodes a frame of width × height and renders it: straight into the display's frame buffer
  // when it has the destination size, otherwise into the decoding thread's own scratch buffer,
  // which is then scaled into the frame buffer. Called on the decoding (render) thread.
  static void present(VideoDisplayWinBase& display, int width, int height, const Decode& decode);
  // Frees the display's frame buffer (the frame pointer reads null until the next frame). Only
  // while no frame is being presented to the display.
  static void release(VideoDisplayWinBase& display);
};

}  // namespace zorv_detail
