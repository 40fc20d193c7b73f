/*
 * Appends text lines to one file under a mutex, so lines from several threads never interleave.
 * write stamps its line before append takes the lock, so two threads' lines can land slightly out
 * of time order. Both public timestamp functions share one helper that differs only in time zone,
 * format and suffix.
 */
#include "log_file.h"

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

namespace podsim {

LogFile::~LogFile() { close(); }

bool LogFile::open(const std::filesystem::path& file) {
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  std::FILE* opened = std::fopen(file.c_str(), "ae");
  std::lock_guard lock(_mutex);
  // The old file is closed even when the new one failed to open, which leaves the log closed
  // rather than on the previous file.
  if (_file) std::fclose(_file);
  _file = opened;
  return _file != nullptr;
}

void LogFile::close() {
  std::lock_guard lock(_mutex);
  if (_file) std::fclose(_file);
  _file = nullptr;
}

bool LogFile::isOpen() const {
  std::lock_guard lock(_mutex);
  return _file != nullptr;
}

void LogFile::write(std::string_view prefix, std::string_view text) {
  std::string line = localTimestamp();
  line.push_back(' ');
  line.append(prefix);
  line.push_back(' ');
  line.append(text);
  append(line);
}

void LogFile::append(std::string_view line) {
  std::lock_guard lock(_mutex);
  if (!_file) return;
  std::fwrite(line.data(), 1, line.size(), _file);
  if (!line.ends_with('\n')) std::fputc('\n', _file);
  std::fflush(_file);
}

namespace {
std::string timestamp(bool utc, const char* format, const char* suffix) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm parts{};
  if (utc) {
    gmtime_r(&seconds, &parts);
  } else {
    localtime_r(&seconds, &parts);
  }
  char text[40];
  std::size_t length = std::strftime(text, sizeof text, format, &parts);
  // strftime has no milliseconds, so they are appended after the text it wrote: 7 ms becomes
  // ".007".
  std::snprintf(text + length, sizeof text - length, ".%03d%s", static_cast<int>(millis.count()),
                suffix);
  return text;
}
}  // namespace

std::string localTimestamp() { return timestamp(false, "%Y-%m-%d %H:%M:%S", ""); }

std::string utcTimestamp() { return timestamp(true, "%Y-%m-%dT%H:%M:%S", "Z"); }

}  // namespace podsim
