#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brix {

struct PodAddress {
  std::string host;
  std::uint16_t port = 80;
};

// "http://" host [":" port], port 1..65535 (80 when absent); anything else gives nothing.
std::optional<PodAddress> parsePodAddress(std::string_view address);

}  // namespace brix
