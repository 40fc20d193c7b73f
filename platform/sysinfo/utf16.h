#pragma once

#include <string>
#include <string_view>

namespace sysinfo {

// Decodes UTF-8 bytes read from the machine into UTF-16. Bytes that are not well-formed UTF-8
// (stray continuation bytes, overlong forms, surrogates, values above U+10FFFF, cut sequences)
// become U+FFFD each, so every text the service hands out is valid.
std::u16string Utf8ToUtf16(std::string_view bytes);

}  // namespace sysinfo
