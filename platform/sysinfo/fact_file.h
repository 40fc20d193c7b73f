#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "fact.h"

namespace sysinfo {

// Reads at most `limit` bytes of a regular file (procfs and sysfs files included). A missing
// file, or a missing folder on its path, is an absent fact; any other failure, a folder or a
// special file in its place included, is a failed fact with the error's code.
Fact<std::string> ReadFactFile(const std::filesystem::path& file, std::size_t limit);

// The text with white space (blanks, tabs, line breaks) removed at both ends.
std::string TrimmedLine(const std::string& text);

}  // namespace sysinfo
