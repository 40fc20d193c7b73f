#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sysinfo {

// The assignments of an os-release file (NAME, PRETTY_NAME, ...), values unquoted.
using OsRelease = std::map<std::string, std::string, std::less<>>;

// Reads os-release text: "KEY=value" lines whose value is bare, "double quoted" (where a
// backslash escapes the next character) or 'single quoted'. Comments, blank lines and
// malformed lines are skipped; a later assignment replaces an earlier one. Any bytes are
// accepted.
OsRelease ParseOsRelease(std::string_view text);

// The value of `key`, or "Linux" when unset: the default os-release gives NAME and
// PRETTY_NAME.
std::string_view OsReleaseValue(const OsRelease& release, std::string_view key);

}  // namespace sysinfo
