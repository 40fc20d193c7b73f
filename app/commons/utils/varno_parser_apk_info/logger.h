#pragma once

#include <QString>

// Where the APK reader reports the lines it reads and skips.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(const QString& message) = 0;
};
