/*
 * Queues actions and drains them in order until one asks for a pause; the timer's end resumes the
 * drain.
 */
#include "control/input_pacer.h"

InputPacer::InputPacer() {
  _timer.setSingleShot(true);
  QObject::connect(&_timer, &QTimer::timeout, [this] { RunWaiting(); });
}

void InputPacer::Run(std::function<void()> action, std::chrono::milliseconds pause_after) {
  _waiting.push_back({std::move(action), pause_after});
  if (!_timer.isActive() && _waiting.size() == 1) RunWaiting();
}

void InputPacer::Cancel() {
  _waiting.clear();
  _timer.stop();
}

void InputPacer::RunWaiting() {
  while (!_waiting.empty() && !_timer.isActive()) {
    Waiting next = std::move(_waiting.front());
    _waiting.pop_front();
    // Started before the action runs, so input that the action itself submits waits out the pause
    // too.
    if (next.pause_after.count() > 0) _timer.start(next.pause_after);
    next.action();
  }
}
