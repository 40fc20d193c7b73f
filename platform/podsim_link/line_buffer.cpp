/*
 * Received bytes collect in one string, where `_start` marks the first unread line and `_scanned`
 * how far next has searched, so it never rescans an unfinished line. Callers append, then call
 * next until it returns nothing.
 */
#include "line_buffer.h"

namespace podsim {

LineBuffer::LineBuffer(std::size_t maxLineBytes) : _maxLineBytes(maxLineBytes) {}

bool LineBuffer::append(const char* bytes, std::size_t size) {
  // Read lines are erased only once they fill half the buffer, so small reads don't shift the rest
  // each time.
  if (_start > 0 && _start >= _data.size() / 2) {
    _data.erase(0, _start);
    _scanned -= _start;
    _start = 0;
  }
  _data.append(bytes, size);
  // Only the unfinished tail counts against the limit.
  std::size_t lastBreak = _data.rfind('\n');
  std::size_t tailStart = lastBreak == std::string::npos ? _start : lastBreak + 1;
  return _data.size() - tailStart <= _maxLineBytes;
}

std::optional<std::string> LineBuffer::next() {
  std::size_t end = _data.find('\n', _scanned);
  if (end == std::string::npos) {
    _scanned = _data.size();
    return std::nullopt;
  }
  std::string line = _data.substr(_start, end - _start);
  _start = end + 1;
  _scanned = _start;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void LineBuffer::clear() {
  _data.clear();
  _start = 0;
  _scanned = 0;
}

}  // namespace podsim
