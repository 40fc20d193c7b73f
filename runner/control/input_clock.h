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
//
// The stamps are the window system's milliseconds in 32 bits, which wrap to 0 every 49.7 days,
// within the life of a client left running: they are compared by their distance on that
// circle, never by their size. A stamp further than a minute either way from the one it is
// compared with belongs to another count of the clock (begun anew, or long before): it is
// taken as the start of a new count, not as early or late.
class InputClock : public QObject {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using SteadyClock = SteadyTime (*)();

  // Stamps further apart than this, either way, are of different counts.
  static constexpr std::int64_t kSameCount = 60000;

  // How many milliseconds `stamp` comes after `from` (negative: before), the shorter way
  // round the 32-bit clock.
  static std::int64_t Distance(std::uint64_t stamp, std::uint64_t from);
  // Whether the two stamps are of the same count of the clock.
  static bool SameCount(std::uint64_t stamp, std::uint64_t from);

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
  // by the steady time since its event was handled (compare it by Distance: it may have gone
  // past the wrap). A late event makes it read early, never late. None before the first input.
  std::optional<std::uint64_t> now() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether `stamp` replaces `latest` as the latest: it comes after it, or starts a new count.
  static bool Follows(std::uint64_t stamp, const std::optional<std::uint64_t>& latest);

  std::optional<std::uint64_t> _latest;
  std::optional<std::uint64_t> _latestPress;
  SteadyTime _latestHandled;
};
