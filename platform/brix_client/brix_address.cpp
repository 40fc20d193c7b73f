/*
 * Turns a pod's web address into a host and a port, working on views of the caller's text and
 * copying only the host.
 */
#include "brix_address.h"

#include <charconv>

namespace brix {

std::optional<PodAddress> parsePodAddress(std::string_view address) {
  constexpr std::string_view kScheme = "http://";
  if (!address.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = address.substr(kScheme.size());
  PodAddress parsed;
  // Without a colon the position is npos, so substr(0, npos) keeps the whole rest as host and the
  // port stays 80.
  auto colon = rest.rfind(':');
  std::string_view host = rest.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = rest.substr(colon + 1);
    unsigned value = 0;
    // The number must fill the whole port text: "8080" passes, while "80x" and "" are refused.
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535) {
      return std::nullopt;
    }
    parsed.port = static_cast<std::uint16_t>(value);
  }
  if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) return std::nullopt;
  parsed.host = std::string(host);
  return parsed;
}

}  // namespace brix
