#pragma once

#include <cstdint>
#include <vector>

namespace vendor_test {

// A BGRA pixel of a frame as 0xAARRGGBB.
inline std::uint32_t pixelAt(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
  const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace vendor_test
