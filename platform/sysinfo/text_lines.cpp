/*
 * Trims by finding the outermost non-blank characters; the result is a view into the caller's
 * text, not a copy.
 */
#include "text_lines.h"

namespace sysinfo {

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace sysinfo
