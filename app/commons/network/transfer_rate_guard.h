#pragma once

#include <QtGlobal>
#include <array>
#include <chrono>
#include <functional>

#include "commons/utils/clock_timer.h"

class NetworkReply;

// Ends a transfer that has become too slow: one that received fewer than `minimumBytes` within
// the last `window`. A peer that sends a byte now and then is never idle long enough for a
// transfer's idle time-out, and would otherwise hold the transfer, and whoever waits for it, for
// as long as it likes. The first check comes one window after the start, and then one every
// eighth of a window, each over the window just past; time is the process's clock (Clock).
class TransferRateGuard {
 public:
  struct Limits {
    std::chrono::milliseconds window{60'000};
    qint64 minimumBytes = 16 * 1024;  // a window or a minimum of 0 or less never ends anything
  };

  explicit TransferRateGuard(Limits limits) : _limits(limits) {}

  // Starts watching a new transfer (what came before is forgotten); `tooSlow` runs once, on a
  // turn of the clock, when the rate has fallen below the minimum. It may destroy the guard.
  void start(std::function<void()> tooSlow);
  // The bytes the transfer has received since its start.
  void progressed(qint64 totalBytes);
  void stop();
  bool isActive() const { return _timer.isActive(); }

 private:
  static constexpr int kSteps = 8;  // checks per window

  void check();

  Limits _limits;
  std::function<void()> _tooSlow;
  qint64 _total = 0;
  // The totals at the last kSteps checks (the start counting as one), by check number mod kSteps.
  std::array<qint64, kSteps> _marks{};
  qint64 _checks = 0;
  ClockTimer _timer;
};

// Watches a reply's download with a guard of its own, which goes with the reply: `tooSlow` runs
// when the reply falls below the minimum rate (the reply is left as it is: the caller ends it).
void guardTransferRate(NetworkReply* reply, TransferRateGuard::Limits limits,
                       std::function<void()> tooSlow);
