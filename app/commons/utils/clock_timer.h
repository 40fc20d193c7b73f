#pragma once

#include <chrono>

#include "commons/utils/clock.h"

// A single-shot or repeating timer on the process's clock, cancelled when it goes away.
// The callback may stop, restart or destroy the timer.
class ClockTimer {
 public:
  ClockTimer() = default;
  ~ClockTimer();
  ClockTimer(const ClockTimer&) = delete;
  ClockTimer& operator=(const ClockTimer&) = delete;

  // (Re)starts the timer: `callback` runs after `interval`, and again every `interval` when
  // `repeat` is set.
  void start(std::chrono::milliseconds interval, Clock::Callback callback, bool repeat = false);
  void stop();
  bool isActive() const { return _id != 0; }

 private:
  void arm();

  Clock* _clock = nullptr;
  Clock::TimerId _id = 0;
  std::chrono::milliseconds _interval{0};
  bool _repeat = false;
  Clock::Callback _callback;
};
