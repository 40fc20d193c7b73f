#include "commons/utils/shared_clock_wait.h"

#include <algorithm>
#include <map>
#include <utility>

#include "commons/utils/clock.h"
#include "commons/utils/clock_timer.h"

struct SharedClockWait::Schedule {
  // (due, id) → the wait.
  std::map<std::pair<std::chrono::milliseconds, quint64>, SharedClockWait*> waits;
  ClockTimer timer;
  std::chrono::milliseconds armedFor{0};  // the due time the timer is set for
  bool waking = false;
  quint64 lastId = 0;
};

SharedClockWait::Schedule* SharedClockWait::_schedule = nullptr;

void SharedClockWait::start(std::chrono::milliseconds due, std::function<void()> wake) {
  stop();
  if (_schedule == nullptr) _schedule = new Schedule();
  _id = ++_schedule->lastId;
  _due = due;
  _wake = std::move(wake);
  _schedule->waits.emplace(std::pair(_due, _id), this);
  arm();
}

void SharedClockWait::stop() {
  if (_id == 0) return;
  _schedule->waits.erase({_due, _id});
  _id = 0;
  _wake = {};
  // A timer set for a wait that went fires early, finds nothing due and is set again.
  if (_schedule->waits.empty()) arm();
}

void SharedClockWait::arm() {
  Schedule& schedule = *_schedule;
  if (schedule.waking) return;
  if (schedule.waits.empty()) {
    delete std::exchange(_schedule, nullptr);
    return;
  }
  const std::chrono::milliseconds first = schedule.waits.begin()->first.first;
  if (schedule.timer.isActive() && schedule.armedFor <= first) return;
  schedule.armedFor = first;
  schedule.timer.start(std::max(first - Clock::instance().now(), std::chrono::milliseconds(0)),
                       [] { wakeDue(); });
}

void SharedClockWait::wakeDue() {
  Schedule& schedule = *_schedule;
  schedule.waking = true;
  const std::chrono::milliseconds now = Clock::instance().now();
  // One at a time: a wake may start, stop or destroy any wait, those due with it included.
  while (!schedule.waits.empty() && schedule.waits.begin()->first.first <= now) {
    SharedClockWait* const wait = schedule.waits.begin()->second;
    schedule.waits.erase(schedule.waits.begin());
    wait->_id = 0;
    const std::function<void()> wake = std::exchange(wait->_wake, {});
    wake();
  }
  schedule.waking = false;
  arm();
}
