#pragma once

#include <string>

// The current local time formatted with a strftime pattern; with `with_milliseconds`, "." and
// the milliseconds as three digits are appended. "%Y-%m-%d-%H-%M-%S" names screenshots.
std::string FormatNow(const std::string& pattern, bool with_milliseconds);
