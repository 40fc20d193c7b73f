/*
 * Supplies the process-wide clock and its event-loop implementation. RealClock maps ids to
 * single-shot QTimers; an entry leaves the map when it fires or is cancelled, so a later cancel of
 * that id finds nothing.
 */
#include "commons/utils/clock.h"

#include <QTimer>

namespace {

Clock* replacement = nullptr;
std::uint64_t replacements = 0;

RealClock& realClock() {
  // Never destroyed: timers may still be pending when static destructors run.
  static RealClock* clock = new RealClock();
  return *clock;
}

}  // namespace

Clock& Clock::instance() { return replacement != nullptr ? *replacement : realClock(); }

void Clock::setInstance(Clock* clock) {
  replacement = clock;
  // Counts every call, even one that sets the same pointer again.
  ++replacements;
}

std::uint64_t Clock::generation() { return replacements; }

RealClock::RealClock() { _elapsed.start(); }

RealClock::~RealClock() {
  // Timers have no QObject parent, so those still pending are deleted here.
  for (auto& [id, timer] : _timers) delete timer;
}

std::chrono::milliseconds RealClock::now() const {
  return std::chrono::milliseconds(_elapsed.elapsed());
}

Clock::TimerId RealClock::schedule(std::chrono::milliseconds delay, Callback callback) {
  const TimerId id = _nextId++;
  auto* timer = new QTimer();
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, callback = std::move(callback)] {
    auto found = _timers.find(id);
    if (found == _timers.end()) return;
    // The entry is removed before the callback runs, so the callback may cancel its own id
    // harmlessly. Deletion is deferred because this timer is still emitting its signal.
    found->second->deleteLater();
    _timers.erase(found);
    const Callback run = callback;  // the timer and this lambda go away later, not during the call
    run();
  });
  _timers.emplace(id, timer);
  // A negative delay becomes 0 and fires on a coming turn of the event loop, never inside
  // schedule.
  timer->start(std::max<std::chrono::milliseconds::rep>(0, delay.count()));
  return id;
}

void RealClock::cancel(TimerId id) {
  auto found = _timers.find(id);
  if (found == _timers.end()) return;
  found->second->stop();
  found->second->deleteLater();
  _timers.erase(found);
}
