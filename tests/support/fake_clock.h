#pragma once

#include <chrono>
#include <map>
#include <utility>

#include "commons/utils/clock.h"

namespace test_support {

// A clock that stands still until the test advances it; due callbacks then run in time order
// (ties in scheduling order), each with the clock set to its due time. While it lives it is
// the process's clock.
class FakeClock final : public Clock {
 public:
  FakeClock();
  ~FakeClock() override;

  std::chrono::milliseconds now() const override { return _now; }
  TimerId schedule(std::chrono::milliseconds delay, Callback callback) override;
  void cancel(TimerId id) override;

  // Moves time forward by `step`, running every callback that falls due on the way, including
  // those scheduled by the callbacks themselves.
  void advance(std::chrono::milliseconds step);
  int pending() const { return int(_timers.size()); }

 private:
  std::chrono::milliseconds _now{0};
  TimerId _nextId = 1;
  // (due time, id) → callback; the id keeps scheduling order among equal times.
  std::map<std::pair<std::chrono::milliseconds, TimerId>, Callback> _timers;
};

}  // namespace test_support
