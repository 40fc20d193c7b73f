/*
 * Parses the query by hand, taking words off the front of a shrinking view of the text. The part
 * between SELECT and FROM is split at commas, and exactly one class name must follow. The result
 * holds its own copies of the names, so it may outlive the query text.
 */
#include "wql_query.h"

#include <algorithm>
#include <cctype>

#include "text_lines.h"

namespace sysinfo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isIdentifier(std::string_view word) {
  // all_of is true for an empty range, so this check is what refuses the gap in "a,,b".
  if (word.empty()) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Splits off the next blank-separated word.
std::string_view nextWord(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && isBlank(rest[i])) ++i;
  std::size_t end = i;
  while (end < rest.size() && !isBlank(rest[end])) ++end;
  const auto word = rest.substr(i, end - i);
  rest.remove_prefix(end);
  return word;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<WqlQuery> ParseWqlQuery(std::string_view text) {
  std::string_view rest = text;
  if (!SameName(nextWord(rest), "SELECT")) return std::nullopt;

  // The property list runs up to the blank-delimited keyword FROM.
  std::size_t from = std::string_view::npos;
  for (std::size_t i = 0; i + 4 <= rest.size(); ++i) {
    // Blanks are required on both sides so that a property such as FromDate is not taken for the
    // keyword.
    if (SameName(rest.substr(i, 4), "FROM") && (i == 0 || isBlank(rest[i - 1])) &&
        (i + 4 == rest.size() || isBlank(rest[i + 4]))) {
      from = i;
      break;
    }
  }
  if (from == std::string_view::npos) return std::nullopt;

  WqlQuery query;
  const auto list = TrimBlanks(rest.substr(0, from));
  if (list == "*") {
    query.allProperties = true;
  } else {
    std::size_t start = 0;
    // The bound includes the end so that a trailing comma is caught: for "a," the second pass
    // starts at 2, finds an empty name and fails.
    while (start <= list.size()) {
      const auto comma = std::min(list.find(',', start), list.size());
      const auto name = TrimBlanks(list.substr(start, comma - start));
      if (!isIdentifier(name)) return std::nullopt;
      query.properties.emplace_back(name);
      start = comma + 1;
    }
  }

  rest.remove_prefix(from + 4);
  const auto className = nextWord(rest);
  // Text after the class name, such as a WHERE clause, makes the whole query unreadable.
  if (!isIdentifier(className) || !TrimBlanks(rest).empty()) return std::nullopt;
  query.className = std::string(className);
  return query;
}

}  // namespace sysinfo
