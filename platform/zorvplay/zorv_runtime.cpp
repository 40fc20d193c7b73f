/*
 * Holds the process-wide log file, minimum level and id counter in one state object, which the
 * runtime's methods and the C log function share. A log call checks level and open state first, so
 * a dropped line is never formatted.
 */
#include "zorv_runtime.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "log_file.h"

namespace {

struct RuntimeState {
  podsim::LogFile log;
  std::atomic<int> minimumLevel{ZORV_LOG_INFO};
  std::atomic<std::uint32_t> lastId{0};
};

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed state.
RuntimeState& runtimeState() {
  static RuntimeState state;
  return state;
}

char levelLetter(int level) {
  switch (level) {
    case ZORV_LOG_VERBOSE:
      return 'V';
    case ZORV_LOG_DEBUG:
      return 'D';
    case ZORV_LOG_INFO:
      return 'I';
    case ZORV_LOG_WARN:
      return 'W';
    case ZORV_LOG_ERROR:
      return 'E';
    default:
      return '?';
  }
}

}  // namespace

ZorvRuntime* ZorvRuntime::getInstance() {
  static ZorvRuntime instance;
  return &instance;
}

int ZorvRuntime::init(int logLevel, const char* logFolder) {
  RuntimeState& state = runtimeState();
  state.minimumLevel = logLevel;
  std::filesystem::path folder = logFolder && *logFolder ? logFolder : ".";
  return state.log.open(folder / "zorvplay.log") ? 0 : -1;
}

void ZorvRuntime::deinit() { runtimeState().log.close(); }

// The atomic increment gives concurrent callers different ids, starting at 1, until the 32-bit
// counter wraps.
std::uint32_t ZorvRuntime::obtainID() { return ++runtimeState().lastId; }

extern "C" void __zorv_log_write(int level, const char* tag, const char* format, ...) {
  RuntimeState& state = runtimeState();
  if (!format || level < state.minimumLevel || !state.log.isOpen()) return;
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  // Measuring consumes an argument list, so it works on a copy and args stays usable for the
  // second pass.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message;
  if (length > 0) {
    // One extra byte holds the null that vsnprintf writes: "abc" measures 3, needs 4, and is cut
    // back to 3.
    message.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    message.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  std::string prefix = std::string(1, levelLetter(level)) + "/" + (tag ? tag : "");
  prefix.push_back(':');
  state.log.write(prefix, message);
}
