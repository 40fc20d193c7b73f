#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <utility>

#include "commons/network/http/answer_memory.h"

// Ends a wait for room in the answer memory once the memory has not moved for a while: no room
// given or given back, and no decode under way (a decode ends and gives its room back, whatever
// the peers do). The room is then held by answers whose peers have stopped sending, or send too
// slowly to need more, and the waiter would otherwise wait for them until its call's deadline.
// Lives on the waiter's thread.
class RoomStallWatch {
 public:
  // `stalled` runs once, on this thread, when `bound` has passed without a move; a bound of 0 or
  // less never runs it.
  RoomStallWatch(const AnswerMemory& memory, std::chrono::milliseconds bound,
                 std::function<void()> stalled)
      : _memory(memory), _stalled(std::move(stalled)) {
    _timer.setSingleShot(true);
    _timer.setInterval(bound);
    QObject::connect(&_timer, &QTimer::timeout, [this] { check(); });
  }
  RoomStallWatch(const RoomStallWatch&) = delete;
  RoomStallWatch& operator=(const RoomStallWatch&) = delete;

  // Watches from now on, the memory's moves counted from now.
  void start() {
    if (_timer.interval() <= 0) return;
    _mark = _memory.moves();
    _timer.start();
  }
  void stop() { _timer.stop(); }

 private:
  void check() {
    const quint64 moves = _memory.moves();
    if (moves != _mark || _memory.decoding()) {
      _mark = moves;
      _timer.start();
      return;
    }
    if (_stalled) _stalled();
  }

  const AnswerMemory& _memory;
  std::function<void()> _stalled;
  QTimer _timer;
  quint64 _mark = 0;
};
