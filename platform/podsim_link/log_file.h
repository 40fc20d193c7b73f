#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace podsim {

// An append-only text log shared by threads: one timestamped line per write, flushed at once
// so nothing is lost when the process ends abruptly.
class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens (creating the folder when missing) for appending; false when it cannot be opened.
  bool open(const std::filesystem::path& file);
  void close();
  bool isOpen() const;
  // "YYYY-MM-DD HH:MM:SS.mmm <prefix> <text>"; dropped while the log is closed.
  void write(std::string_view prefix, std::string_view text);
  // One line as it is ('\n' added when missing).
  void append(std::string_view line);

 private:
  mutable std::mutex _mutex;
  std::FILE* _file = nullptr;
};

// The local time as "YYYY-MM-DD HH:MM:SS.mmm".
std::string localTimestamp();
// UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utcTimestamp();

}  // namespace podsim
