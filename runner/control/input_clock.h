#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <optional>

// The clock of the user's input as the application has seen it. Every input event carries the
// time stamp the window system gave it (QInputEvent::timestamp(): milliseconds on the
// platform's own clock, the X server's time or Qt's event timer), which tells when the user
// acted however late the main thread gets to the event. No public call reads that clock, so it
// is followed from the events themselves: an application event filter keeps the latest stamp
// of the user's input, the latest stamp of a button press, and the steady-clock time at which
// the latest stamp was handled. Main thread.
class InputClock : public QObject {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using SteadyClock = SteadyTime (*)();

  // Installs the process's clock on the application once; later calls do nothing.
  static void Install();
  // The process's clock; none before Install.
  static const InputClock* Get();
  // The steady clock that measures the time since the latest input was handled (none: the
  // system's steady clock), for tests.
  static void SetSteadyClock(SteadyClock now);

  // The time stamp of the latest button press handled so far; none before the first.
  std::optional<std::uint64_t> latest_press() const { return _latestPress; }
  // The time on the events' clock now, as well as it can be told: the latest stamp moved on
  // by the steady time since its event was handled. A late event makes it read early, never
  // late. None before the first input.
  std::optional<std::uint64_t> now() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<std::uint64_t> _latest;
  std::optional<std::uint64_t> _latestPress;
  SteadyTime _latestHandled;
};
