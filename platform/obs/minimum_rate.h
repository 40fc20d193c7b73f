#pragma once

// The least a transfer's request must move to go on while its body is sent or its answer comes
// (RequestPace): the client's other downloads end below the same rate. A store, or a path to it,
// that sends a byte now and then never lets the stall time-out run out, and would otherwise hold
// a transfer for as long as it likes.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace obs {

struct MinimumRate {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds window{60'000};
  uint64_t bytes = 16 * 1024;                // a window or a minimum of 0 never ends anything
  Clock::time_point (*now)() = &Clock::now;  // the clock the windows are measured by
};

// "N seconds", or "N milliseconds" for a span of no whole number of seconds (a test's).
std::string spanText(std::chrono::milliseconds span);

// The rate every request of a transfer keeps to. Tests shorten its window or set its clock, only
// while no transfer runs.
MinimumRate& minimumRate();

// One request's bytes, both ways together, over a sliding window: fewer than the minimum within
// the last window (and at most an eighth of a window more) ends it. Windows are counted from its
// start; it is asked at each turn of libcurl's progress callback, at least once a second.
class RateFloor {
 public:
  using Clock = MinimumRate::Clock;

  explicit RateFloor(const MinimumRate& rate);
  RateFloor(const MinimumRate& rate, Clock::time_point start);

  // `moved`: the bytes moved so far at `now`. False once the request has fallen below the rate.
  bool keepsUp(uint64_t moved, Clock::time_point now);
  // What a request ended for it failed with, in libcurl's words for its own minimum.
  std::string failureText() const;

 private:
  static constexpr int64_t kSteps = 8;  // of a window

  std::chrono::milliseconds _window;
  uint64_t _minimum;
  Clock::time_point _start;
  // The bytes moved when each of the last kSteps + 1 steps began, by step number modulo that.
  std::array<uint64_t, kSteps + 1> _marks{};
  int64_t _step = 0;  // the step of the last turn
  uint64_t _moved = 0;
};

}  // namespace obs
