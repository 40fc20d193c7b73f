#pragma once

#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

// Runs a window's input actions in order without blocking the main thread. An action may ask
// for a pause after it (typed characters do, so a phone is not flooded with them); input that
// arrives during the pause waits for it and then runs in arrival order.
class InputPacer {
 public:
  InputPacer();

  // Runs the action now unless earlier input is waiting or pausing, else queues it.
  void Run(std::function<void()> action,
           std::chrono::milliseconds pause_after = std::chrono::milliseconds(0));
  // Drops the waiting input and ends the pause.
  void Cancel();
  bool idle() const { return _waiting.empty() && !_timer.isActive(); }

 private:
  struct Waiting {
    std::function<void()> action;
    std::chrono::milliseconds pause_after;
  };

  void RunWaiting();

  std::deque<Waiting> _waiting;
  QTimer _timer;
};
