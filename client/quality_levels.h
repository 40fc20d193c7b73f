#pragma once

#include <cstdint>
#include <optional>

namespace lumo_client {

// What a quality level of the control window's quality box means on each stack. Level 0
// ("自动") is a fixed row like the others, not an automatic mode.
struct VendorQuality {
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitrate;
  std::int32_t fps;
};

struct StreamingQuality {
  std::int32_t width;
  std::int32_t height;
  std::int32_t sdkLevel;
};

// Nothing for a level outside 0-4.
std::optional<VendorQuality> vendorQuality(std::int32_t level);
std::optional<StreamingQuality> streamingQuality(std::int32_t level);

}  // namespace lumo_client
