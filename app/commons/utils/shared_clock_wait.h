#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>

// A wait for a time on the process's clock (Clock) whose waits all share one timer, made with the
// first wait and gone with the last: thousands of widgets waiting at once (pictures in sight of a
// failing host) would otherwise each hold a timer, and every timer of the thread would start and
// stop slower. GUI thread only, as the clock is.
class SharedClockWait {
 public:
  SharedClockWait() = default;
  ~SharedClockWait() { stop(); }
  SharedClockWait(const SharedClockWait&) = delete;
  SharedClockWait& operator=(const SharedClockWait&) = delete;

  // (Re)starts the wait: `wake` runs, from the event loop, once the clock has reached `due`.
  // It may start, stop or destroy any wait.
  void start(std::chrono::milliseconds due, std::function<void()> wake);
  void stop();
  bool isActive() const { return _id != 0; }
  std::chrono::milliseconds due() const { return _due; }

 private:
  struct Schedule;  // shared_clock_wait.cpp
  // Sets the shared timer for the first wait, or lets the schedule go once there is none.
  static void arm();
  static void wakeDue();
  static Schedule* _schedule;

  quint64 _id = 0;  // in the schedule (0: not waiting)
  std::chrono::milliseconds _due{0};
  std::function<void()> _wake;
};
