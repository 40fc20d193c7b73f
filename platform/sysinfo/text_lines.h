#pragma once

#include <cstddef>
#include <string_view>

namespace sysinfo {

// The text without white space (blanks, tabs, line breaks) at either end.
std::string_view TrimBlanks(std::string_view text);

// Calls `visit(line)` for each line of `text` (split at '\n', the break not included), until
// `visit` returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!visit(text.substr(start, end - start))) return;
    start = end + 1;
  }
}

}  // namespace sysinfo
