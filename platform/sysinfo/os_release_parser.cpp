#include "os_release_parser.h"

#include <algorithm>

#include <optional>

namespace sysinfo {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The value of one assignment, or none when its quoting is broken.
std::optional<std::string> unquote(std::string_view raw) {
  std::string value;
  std::size_t i = 0;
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
          if (i == raw.size()) return std::nullopt;
          value.push_back(raw[i++]);
        } else {
          value.push_back(inner);
        }
      }
      if (!closed) return std::nullopt;
    } else if (c == '\'') {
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
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string_view name = line.substr(0, equals);
    bool validName = true;
    for (const char c : name) validName = validName && isNameCharacter(c);
    if (!validName) continue;
    if (auto value = unquote(line.substr(equals + 1))) {
      assignments.insert_or_assign(std::string(name), std::move(*value));
    }
  }
  return assignments;
}

std::string_view OsReleaseValue(const OsRelease& release, std::string_view key) {
  const auto found = release.find(key);
  return found == release.end() ? std::string_view("Linux") : std::string_view(found->second);
}

}  // namespace sysinfo
