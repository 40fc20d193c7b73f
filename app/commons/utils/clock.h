#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>

class QTimer;

// The time source of the UI: everything that waits (toasts, notices, fades, spinners,
// countdowns, debounces) reads the time and schedules its callbacks here, so that tests can
// put in a clock they advance by hand. Used on the GUI thread only; callbacks run there too.
class Clock {
 public:
  using Callback = std::function<void()>;
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;

  // Monotonic time since an arbitrary start.
  virtual std::chrono::milliseconds now() const = 0;
  // Runs `callback` once, `delay` from now. The id (never 0) cancels it.
  virtual TimerId schedule(std::chrono::milliseconds delay, Callback callback) = 0;
  // Drops a pending callback; an id that fired or was cancelled already is ignored.
  virtual void cancel(TimerId id) = 0;

  // The process's clock: the real one unless a test replaced it.
  static Clock& instance();
  // Replaces the process's clock (not owned); nullptr goes back to the real one.
  static void setInstance(Clock* clock);
  // Changes at every replacement: a timer id is only meaningful to the clock of the generation
  // that issued it (a replaced clock may be gone, and a new one may live at the same address).
  static std::uint64_t generation();
};

// The clock of a normal run: the monotonic system time and Qt timers on the event loop.
class RealClock final : public Clock {
 public:
  RealClock();
  ~RealClock() override;

  std::chrono::milliseconds now() const override;
  TimerId schedule(std::chrono::milliseconds delay, Callback callback) override;
  void cancel(TimerId id) override;

 private:
  QElapsedTimer _elapsed;
  TimerId _nextId = 1;
  std::unordered_map<TimerId, QTimer*> _timers;
};
