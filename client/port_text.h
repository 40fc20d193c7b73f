#pragma once

#include <cstdint>

namespace lumo_client {

// A port given as text, read as its leading decimal digits: "8080", "8080/x" -> 8080. No
// leading digit, or a number above 65535, gives 0, which no stream can connect to (a value
// that wrapped around would quietly aim at another port).
std::uint16_t portFromText(const char* text);

}  // namespace lumo_client
