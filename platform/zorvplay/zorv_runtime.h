#pragma once

#include <cstdint>

#include "zorv_export.h"

// The SDK's process-wide runtime: its log and the ids of data sources.
class ZORV_API ZorvRuntime {
 public:
  static ZorvRuntime* getInstance();

  // Starts the log: lines of level logLevel and above are appended to "zorvplay.log" in
  // logFolder (created when missing). A second call reopens it there. 0 on success, -1 when
  // the file cannot be opened.
  int init(int logLevel, const char* logFolder);
  // Stops the log.
  void deinit();
  // A fresh id on every call.
  std::uint32_t obtainID();

 private:
  ZorvRuntime() = default;
};

// Log levels of __zorv_log_write.
enum ZorvLogLevel {
  ZORV_LOG_VERBOSE = 2,
  ZORV_LOG_DEBUG = 3,
  ZORV_LOG_INFO = 4,
  ZORV_LOG_WARN = 5,
  ZORV_LOG_ERROR = 6,
};

// Appends one line "time level/tag: message" to the runtime's log; printf-style format.
extern "C" ZORV_API void __zorv_log_write(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
