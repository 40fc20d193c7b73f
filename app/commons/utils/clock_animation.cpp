/*
 * Runs an animation as a chain of single-shot ticks, each computing progress from the clock, so a
 * late tick skips ahead and does not stretch the duration.
 */
#include "commons/utils/clock_animation.h"

#include <algorithm>

void ClockAnimation::start(std::chrono::milliseconds duration, const QEasingCurve& curve, Step step,
                           Clock::Callback finished) {
  _start = Clock::instance().now();
  _duration = duration;
  _curve = curve;
  _step = std::move(step);
  _finished = std::move(finished);
  // The starting value is reported at once, before start returns.
  if (_step) _step(_curve.valueForProgress(0.0));
  scheduleTick();
}

void ClockAnimation::scheduleTick() {
  // The last frame falls exactly on the end, so the animation takes its duration to the
  // millisecond.
  const auto remaining = _duration - (Clock::instance().now() - _start);
  // For 100 ms the ticks aim at 16, 32 and so on to 96, then wait only 4 ms. An overdue end clamps
  // to 0.
  _timer.start(std::clamp(remaining, std::chrono::milliseconds(0), frameInterval),
               [this] { tick(); });
}

void ClockAnimation::tick() {
  const auto elapsed = Clock::instance().now() - _start;
  // A duration of 0 or less counts as complete, which avoids the division.
  const double progress =
      _duration.count() <= 0
          ? 1.0
          : std::clamp(double(elapsed.count()) / double(_duration.count()), 0.0, 1.0);
  if (_step) _step(_curve.valueForProgress(progress));
  if (progress < 1.0) {
    scheduleTick();
    return;
  }
  const Clock::Callback finished = _finished;  // may destroy this animation
  if (finished) finished();
}
