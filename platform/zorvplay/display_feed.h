#pragma once

#include <cstdint>

class VideoDisplayWinBase;

namespace zorv_detail {

// The SDK's side door into a display: hands it a decoded frame and renders it.
class DisplayFeed {
 public:
  static void present(VideoDisplayWinBase& display, const std::uint8_t* decoded, int width,
                      int height);
};

}  // namespace zorv_detail
