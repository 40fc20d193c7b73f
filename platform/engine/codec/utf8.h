#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::codec_detail {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool IsValidUtf8(const std::uint8_t* data, std::size_t size);

}  // namespace engine::codec_detail
