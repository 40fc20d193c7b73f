#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace podsim {

// Splits a byte stream into '\n'-terminated lines and refuses lines longer than a limit, so a
// peer that never ends its line cannot grow memory without bound.
class LineBuffer {
 public:
  explicit LineBuffer(std::size_t maxLineBytes);

  // Appends received bytes; false once a line grew past the limit (the stream is unusable).
  bool append(const char* bytes, std::size_t size);
  // The next complete line without its '\n' (a trailing '\r' is dropped too).
  std::optional<std::string> next();
  void clear();

 private:
  std::size_t _maxLineBytes;
  std::string _data;
  std::size_t _start = 0;
  std::size_t _scanned = 0;
};

}  // namespace podsim
