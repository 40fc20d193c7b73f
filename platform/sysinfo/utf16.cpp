/*
 * Converts in one forward pass: a strict decoder reads one sequence at a time, and the loop around
 * it writes a unit, a surrogate pair or a replacement. The decoder reports bad input as length 0,
 * so the loop itself must step on.
 */
#include "utf16.h"

#include <cstdint>

namespace sysinfo {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `i` and its code point, or 0 when none.
std::size_t decodeOne(std::string_view bytes, std::size_t i, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop below, which would otherwise read past the end of a cut sequence.
  if (bytes.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if (!isContinuation(next)) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t codePoint = 0;
    const std::size_t length = decodeOne(bytes, i, codePoint);
    if (length == 0) {
      out.push_back(kReplacement);
      // Skips one byte only, so a good character after a broken one survives: E2 82 41 gives two
      // replacements, then "A".
      ++i;
      continue;
    }
    if (codePoint < 0x10000) {
      out.push_back(static_cast<char16_t>(codePoint));
    } else {
      // U+1F600 leaves 0xF600, whose upper bits give D83D and whose lower ten give DE00.
      codePoint -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
    i += length;
  }
  return out;
}

}  // namespace sysinfo
