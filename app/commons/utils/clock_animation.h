#pragma once

#include <QEasingCurve>
#include <chrono>
#include <functional>

#include "commons/utils/clock_timer.h"

// A value that runs from 0 to 1 over a duration on the process's clock, eased by a curve,
// reported about every frame (16 ms) and exactly once at 1, when its duration has passed.
class ClockAnimation {
 public:
  using Step = std::function<void(double value)>;

  // (Re)starts the animation; `step` gets the eased value, `finished` runs after the last step
  // and may destroy the animation.
  void start(std::chrono::milliseconds duration, const QEasingCurve& curve, Step step,
             Clock::Callback finished = {});
  void stop() { _timer.stop(); }
  bool isRunning() const { return _timer.isActive(); }

  static constexpr std::chrono::milliseconds frameInterval{16};

 private:
  void tick();
  void scheduleTick();

  ClockTimer _timer;
  std::chrono::milliseconds _start{0};
  std::chrono::milliseconds _duration{0};
  QEasingCurve _curve;
  Step _step;
  Clock::Callback _finished;
};
