#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {

// "SELECT a, b FROM Class" or "SELECT * FROM Class" (keywords in any case).
struct WqlQuery {
  bool allProperties = false;
  std::vector<std::string> properties;
  std::string className;
};

// None when the text is not a query of that form.
std::optional<WqlQuery> ParseWqlQuery(std::string_view text);

// Case-insensitive ASCII comparison, as class, property and key names compare.
bool SameName(std::string_view a, std::string_view b);

}  // namespace sysinfo
