/*
 * Turns the leading digits of a text into a port number, accumulating them in 32 bits.
 */
#include "port_text.h"

namespace lumo_client {

std::uint16_t portFromText(const char* text) {
  if (!text) return 0;
  std::uint32_t value = 0;
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + static_cast<std::uint32_t>(*c - '0');
    // Checking after each digit keeps value at or below 655359, so it cannot overflow.
    if (value > 65535) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace lumo_client
