#include "screen/device/list/pending_row_clicks.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <chrono>

#include "commons/detached_task.h"
#include "commons/utils/debounce_throttle.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"

using namespace std::chrono_literals;

namespace {

QString keyOf(const QString& deviceId) { return QStringLiteral("rowClick-") + deviceId; }

}  // namespace

PendingRowClicks::PendingRowClicks(ProviderContainer& container) : _container(container) {}

PendingRowClicks::~PendingRowClicks() {
  for (const QString& key : std::as_const(_keys)) Debounce::cancel(key);
}

void PendingRowClicks::click(Device device) {
  const QString id = device.id.value_or(QString());
  const QString key = keyOf(id);
  const std::chrono::milliseconds interval(
      QGuiApplication::styleHints()->mouseDoubleClickInterval());
  _keys.insert(key);
  Debounce::debounce(
      key, interval,
      [this, alive = std::weak_ptr<bool>(_alive), key, id, device = std::move(device)] {
        if (alive.expired()) return;
        _keys.remove(key);
        Throttle::throttle(QStringLiteral("selectDevices") + id, 500ms, [this, id, device] {
          DeviceDataNotifier& data = _container.read<DeviceDataNotifier>();
          const bool placed = data.state().selectedDeviceIds().contains(id);
          startDetached(data.selectDevices({device}, !placed));
        });
      });
}

void PendingRowClicks::cancel(const QString& deviceId) {
  const QString key = keyOf(deviceId);
  _keys.remove(key);
  Debounce::cancel(key);
}
