/*
 * Formats a single clock reading, so the seconds and the appended milliseconds belong to the same
 * instant.
 */
#include "utils/format_now.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string FormatNow(const std::string& pattern, bool with_milliseconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // The _r form fills the caller's struct instead of a shared one, so concurrent calls do not
  // disturb each other.
  localtime_r(&seconds, &local);
  char text[256];
  const std::size_t length = std::strftime(text, sizeof text, pattern.c_str(), &local);
  std::string result(text, length);
  if (with_milliseconds) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    char suffix[8];
    // Zero padding keeps the width fixed: 7 ms becomes ".007", 123 ms ".123".
    std::snprintf(suffix, sizeof suffix, ".%03d", static_cast<int>(milliseconds));
    result += suffix;
  }
  return result;
}
