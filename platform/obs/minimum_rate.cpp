#include "minimum_rate.h"

#include <algorithm>

namespace obs {

MinimumRate& minimumRate() {
  static MinimumRate rate;
  return rate;
}

RateFloor::RateFloor(const MinimumRate& rate) : RateFloor(rate, rate.now()) {}

RateFloor::RateFloor(const MinimumRate& rate, Clock::time_point start)
    : _window(rate.window), _minimum(rate.bytes), _start(start) {}

bool RateFloor::keepsUp(uint64_t moved, Clock::time_point now) {
  if (_window.count() <= 0 || _minimum == 0) return true;
  const auto stepLength = std::max(_window / kSteps, std::chrono::milliseconds(1));
  const int64_t step = std::max<int64_t>((now - _start) / stepLength, _step);
  // The steps begun since the last turn begin with what had moved by then: a long silence fills
  // every mark, and no more.
  for (int64_t next = std::max(_step + 1, step - kSteps); next <= step; ++next) {
    _marks[static_cast<size_t>(next % (kSteps + 1))] = _moved;
  }
  _step = step;
  _moved = std::max(_moved, moved);
  if (step < kSteps) return true;  // the first window has not passed
  const uint64_t windowAgo = _marks[static_cast<size_t>((step - kSteps) % (kSteps + 1))];
  return _moved - windowAgo >= _minimum;
}

std::string spanText(std::chrono::milliseconds span) {
  if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + " seconds";
  return std::to_string(span.count()) + " milliseconds";
}

std::string RateFloor::failureText() const {
  return "Operation too slow. Less than " + std::to_string(_minimum) +
         " bytes transferred the last " + spanText(_window);
}

}  // namespace obs
