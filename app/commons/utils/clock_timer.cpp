/*
 * Wraps the clock's one-shot callbacks into a restartable timer, with a nonzero _id marking a
 * pending one.
 */
#include "commons/utils/clock_timer.h"

ClockTimer::~ClockTimer() { stop(); }

void ClockTimer::start(std::chrono::milliseconds interval, Clock::Callback callback, bool repeat) {
  stop();
  _clock = &Clock::instance();
  _interval = interval;
  _repeat = repeat;
  _callback = std::move(callback);
  arm();
}

void ClockTimer::stop() {
  if (_id != 0 && _clock != nullptr) _clock->cancel(_id);
  _id = 0;
}

void ClockTimer::arm() {
  _id = _clock->schedule(_interval, [this] {
    _id = 0;
    // Rearming comes before the callback, so a stop or restart made inside it acts on the next
    // round.
    if (_repeat) arm();
    const Clock::Callback run = _callback;  // the callback may destroy this timer
    run();
  });
}
