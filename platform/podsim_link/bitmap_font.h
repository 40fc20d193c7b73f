#pragma once

#include <array>
#include <cstdint>

namespace podsim {

// A 5 × 7 pixel font for printable ASCII. Each glyph is seven rows, top first; bit 4 of a row
// is the leftmost column. Characters outside printable ASCII use a hollow box.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

const std::array<std::uint8_t, kGlyphHeight>& glyphFor(char32_t codePoint);

}  // namespace podsim
