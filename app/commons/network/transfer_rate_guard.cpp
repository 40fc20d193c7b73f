#include "commons/network/transfer_rate_guard.h"

#include <QObject>
#include <algorithm>
#include <utility>

#include "commons/network/reader/network_reply.h"

void TransferRateGuard::start(std::function<void()> tooSlow) {
  // Ends the checks of an earlier transfer before its totals are cleared.
  stop();
  _tooSlow = std::move(tooSlow);
  _total = 0;
  _marks.fill(0);
  _checks = 0;
  if (_limits.window.count() <= 0 || _limits.minimumBytes <= 0) return;
  // The default window of 60000 ms gives a check every 7500 ms. A window under 8 ms would divide
  // to 0, so the step is held at 1 ms.
  const auto step = std::max(_limits.window / kSteps, std::chrono::milliseconds(1));
  _timer.start(
      step, [this] { check(); }, true);
}

// A total lower than one already seen is ignored, so the count never runs backwards.
void TransferRateGuard::progressed(qint64 totalBytes) { _total = std::max(_total, totalBytes); }

void TransferRateGuard::stop() { _timer.stop(); }

void TransferRateGuard::check() {
  ++_checks;
  // The slot of the check one window ago, which this check's total then takes.
  qint64& mark = _marks[std::size_t(_checks % kSteps)];
  // Check 8 reads slot 0, still 0 from the start; check 9 reads slot 1, written by check 1. Before
  // check 8 no full window has passed.
  const bool tooSlow = _checks >= kSteps && _total - mark < _limits.minimumBytes;
  mark = _total;
  if (!tooSlow) return;
  stop();
  const std::function<void()> report = std::exchange(_tooSlow, {});  // it may destroy this guard
  if (report) report();
}

namespace {

// The guard of one reply, a child of it.
class ReplyRateWatch : public QObject {
 public:
  ReplyRateWatch(NetworkReply* reply, TransferRateGuard::Limits limits)
      : QObject(reply), guard(limits) {}
  TransferRateGuard guard;
};

}  // namespace

void guardTransferRate(NetworkReply* reply, TransferRateGuard::Limits limits,
                       std::function<void()> tooSlow) {
  // Being the reply's child, the watch is deleted with it, which also stops the timer.
  auto* watch = new ReplyRateWatch(reply, limits);
  QObject::connect(reply, &NetworkReply::downloadProgress, watch,
                   [watch](qint64 received, qint64) { watch->guard.progressed(received); });
  QObject::connect(reply, &NetworkReply::finished, watch, [watch] { watch->guard.stop(); });
  watch->guard.start(std::move(tooSlow));
}
