/*
 * Parses shell-style assignments into a map and looks values up in it. Each line is judged alone:
 * its name is checked, its value is unquoted, and a line that fails either step is dropped without
 * disturbing the others.
 */
#include "os_release_parser.h"

#include <algorithm>
#include <optional>

#include "text_lines.h"

namespace sysinfo {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The value of one assignment, or none when its quoting is broken.
std::optional<std::string> unquote(std::string_view raw) {
  std::string value;
  std::size_t i = 0;
  // Bare and quoted pieces may follow one another and are joined, as a shell does: a"b c"'d' gives
  // "ab cd".
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < raw.size()) {
        const char inner = raw[i++];
        if (inner == '"') {
          closed = true;
          break;
        }
        if (inner == '\\') {
          // The index has already moved past the backslash, so it stands on the escaped character,
          // or at the end when there is none.
          if (i == raw.size()) return std::nullopt;
          value.push_back(raw[i++]);
        } else {
          value.push_back(inner);
        }
      }
      if (!closed) return std::nullopt;
    } else if (c == '\'') {
      // Single quotes know no escapes: a backslash between them is kept as it is, and the next
      // single quote ends the piece.
      const auto close = raw.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      value.append(raw.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '\\') {
      if (i + 1 == raw.size()) return std::nullopt;
      value.push_back(raw[i + 1]);
      i += 2;
    } else if (c == ' ' || c == '\t') {
      return std::nullopt;  // an unquoted blank inside a value is not valid shell
    } else {
      value.push_back(c);
      ++i;
    }
  }
  return value;
}

}  // namespace

OsRelease ParseOsRelease(std::string_view text) {
  OsRelease assignments;
  ForEachLine(text, [&](std::string_view raw) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == '#') return true;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return true;
    const std::string_view name = line.substr(0, equals);
    if (!std::all_of(name.begin(), name.end(), isNameCharacter)) return true;
    // A later line with broken quoting leaves an earlier value of the same name in place.
    if (auto value = unquote(line.substr(equals + 1))) {
      assignments.insert_or_assign(std::string(name), std::move(*value));
    }
    return true;
  });
  return assignments;
}

std::string_view OsReleaseValue(const OsRelease& release, std::string_view key) {
  // The default stands in only for a missing key; a key set to an empty value gives an empty view.
  // A found value is a view into the map, so the map must outlive it and keep that entry
  // unchanged.
  const auto found = release.find(key);
  return found == release.end() ? std::string_view("Linux") : std::string_view(found->second);
}

}  // namespace sysinfo
