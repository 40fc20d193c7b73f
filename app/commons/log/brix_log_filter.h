#pragma once

// Decides which log entries are written. The application log keeps every entry: there is no
// level threshold.
class MyFilter {
 public:
  bool shouldLog() const { return true; }
};
