/*
 * Keeps timers in a map ordered by due time and id, so advance() runs them by taking the first
 * entry until none is due by the target time.
 */
#include "fake_clock.h"

namespace test_support {

FakeClock::FakeClock() { Clock::setInstance(this); }

FakeClock::~FakeClock() {
  if (&Clock::instance() == this) Clock::setInstance(nullptr);
}

Clock::TimerId FakeClock::schedule(std::chrono::milliseconds delay, Callback callback) {
  const TimerId id = _nextId++;
  _timers.emplace(std::make_pair(_now + std::max(delay, std::chrono::milliseconds(0)), id),
                  std::move(callback));
  return id;
}

void FakeClock::cancel(TimerId id) {
  for (auto it = _timers.begin(); it != _timers.end(); ++it) {
    if (it->first.second == id) {
      _timers.erase(it);
      return;
    }
  }
}

void FakeClock::advance(std::chrono::milliseconds step) {
  const std::chrono::milliseconds target = _now + step;
  while (!_timers.empty() && _timers.begin()->first.first <= target) {
    auto first = _timers.begin();
    _now = first->first.first;
    Callback callback = std::move(first->second);
    // Erased before the call, so that the callback can schedule or cancel timers without upsetting
    // an iterator still in use.
    _timers.erase(first);
    callback();
  }
  _now = target;
}

}  // namespace test_support
