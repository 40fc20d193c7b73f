/*
 * Turns a row click into a delayed toggle of the selection: click() starts a timer keyed by phone,
 * whose callback goes through a throttle to act(), which reads the row and selects or deselects
 * it. cancel() and the destructor stop timers that have not fired. The emptied count taken at the
 * click travels along and is compared before the read and again after it.
 */
#include "screen/device/list/pending_row_clicks.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <chrono>
#include <vector>

#include "commons/detached_task.h"
#include "commons/utils/debounce_throttle.h"
#include "database/app_database.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"

using namespace std::chrono_literals;

namespace {

QString keyOf(const QString& deviceId) { return QStringLiteral("rowClick-") + deviceId; }

}  // namespace

PendingRowClicks::PendingRowClicks(ProviderContainer& container) : _container(container) {}

PendingRowClicks::~PendingRowClicks() {
  // The timers are held by key outside this object, so they have to be stopped here.
  for (const QString& key : std::as_const(_keys)) Debounce::cancel(key);
}

void PendingRowClicks::click(const Device& device) {
  const QString id = idOf(device);
  const QString key = keyOf(id);
  const std::chrono::milliseconds interval(
      QGuiApplication::styleHints()->mouseDoubleClickInterval());
  const std::uint64_t area = _container.read<DeviceDataNotifier>().emptiedCount();
  _keys.insert(key);
  Debounce::debounce(key, interval, [this, alive = std::weak_ptr<bool>(_alive), key, id, area] {
    if (alive.expired()) return;
    // Forgotten before the area check, so the key does not linger when the click comes to nothing.
    _keys.remove(key);
    if (areaEmptiedSince(area)) return;
    Throttle::throttle(QStringLiteral("selectDevices") + id, 500ms,
                       [this, id, area] { startDetached(act(id, area)); });
  });
}

void PendingRowClicks::cancel(const QString& deviceId) {
  const QString key = keyOf(deviceId);
  _keys.remove(key);
  Debounce::cancel(key);
}

bool PendingRowClicks::areaEmptiedSince(std::uint64_t area) const {
  return _container.read<DeviceDataNotifier>().emptiedCount() != area;
}

QCoro::Task<void> PendingRowClicks::act(QString deviceId, std::uint64_t area) {
  // This object goes with its container (its session's end may take it): nothing of it is
  // touched once it is gone.
  const std::weak_ptr<bool> alive = _alive;
  AppDatabase& database = *_container.read<DeviceDataNotifier>().state().database;
  auto reading = database.getOrderedDevices(QSet<QString>{deviceId});
  const std::vector<Device> rows = co_await std::move(reading);
  // The object may have gone during the wait, so `alive` is tested first: areaEmptiedSince()
  // already uses a member. No rows means the phone was not found.
  if (alive.expired() || areaEmptiedSince(area) || rows.empty()) co_return;
  DeviceDataNotifier& data = _container.read<DeviceDataNotifier>();
  // Read after the wait, so the toggle follows the current selection: a phone already in it passes
  // false and is taken out.
  const bool placed = data.state().selectedDeviceIds().contains(deviceId);
  // A phone frozen since the click is not placed: placing leaves frozen phones out.
  auto acting = data.selectDevices({rows.front()}, !placed);
  co_await std::move(acting);
}
