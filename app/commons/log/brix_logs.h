#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "stack_trace.h"

class BrixLogger;

// The application log "logs/rendering.log" in the application folder: failed server calls
// ("Api Exception") and uncaught errors ("DuVodora report error."). Created by its first entry,
// which empties the file left by an earlier run; a run that logs nothing leaves it untouched.
// Calls return at once; the file is written in the background, in call order.
class BrixLogs {
 public:
  // `error` is the error's text form; `stack` is printed only with an error (when it is
  // missing, the caller's own stack is used).
  static void error(const QString& message, const std::optional<QString>& error = std::nullopt,
                    const std::optional<stacktrace::StackTrace>& stack = std::nullopt);
  static void log(const QString& message, const std::optional<QString>& error,
                  const std::optional<stacktrace::StackTrace>& stack);

  // Waits until every entry so far is in the file (before the process quits, and in tests).
  // Does nothing in a run that has logged nothing.
  static void flush();

 private:
  BrixLogs();
  static BrixLogs* _instance;
  std::unique_ptr<BrixLogger> _logger;
};
