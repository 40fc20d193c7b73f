// The device manager's opening: a phone's control window asked of the runner, and the waits for
// a phone's preview to stream before it opens.
#include "provider/device_manager.h"

#include <QCoreApplication>

#include "commons/detached_task.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/utils/clock.h"
#include "provider/device_connection.h"
#include "provider/device_dialog_builders.h"
#include "provider/provider_container.h"

namespace {

// The notice for a phone past its expiry, from the module that registered it.
QCoro::Task<void> showOverExpireNotice(DeviceDialogBuilders* builders, Device device) {
  auto shown =
      builders->show(QStringLiteral("deviceOverExpireConfirmationDialog"), std::any{device});
  co_await std::move(shown);
}

// A callback on the process's clock, cancelled when this goes first; one of a clock replaced
// meanwhile (a test's) is left to that clock.
class ClockDeadline {
 public:
  ClockDeadline(std::chrono::milliseconds delay, Clock::Callback callback)
      : _generation(Clock::generation()),
        _id(Clock::instance().schedule(delay, std::move(callback))) {}
  ~ClockDeadline() {
    if (Clock::generation() == _generation) Clock::instance().cancel(_id);
  }
  ClockDeadline(const ClockDeadline&) = delete;
  ClockDeadline& operator=(const ClockDeadline&) = delete;

 private:
  std::uint64_t _generation;
  Clock::TimerId _id;
};

}  // namespace

void DeviceManagerNotifier::wakeConnectionWaits() {
  const Completion<> changed = std::exchange(_nextChange, Completion<>());
  QCoreApplication* loop = QCoreApplication::instance();
  if (loop == nullptr) {
    changed.complete();
    return;
  }
  QMetaObject::invokeMethod(
      loop, [changed] { changed.complete(); }, Qt::QueuedConnection);
}

QCoro::Task<void> DeviceManagerNotifier::popupDevices(Device device) {
  const std::optional<Json> entry = state().entry(idOf(device));
  if (!entry) co_return;
  if (device_connection::integerAt(*entry, "state") == device_connection::kExpired) {
    startDetached(showOverExpireNotice(&_container.read<DeviceDialogBuilders>(), device));
    co_return;
  }
  PodRecord record = device_connection::podRecordOf(*entry, device);
  record.owner = device.authType != 2;
  auto opening = device_connection::channel().startControl(record);
  co_await std::move(opening);
}

QCoro::Task<std::optional<Json>> DeviceManagerNotifier::waitForConnection(
    QString deviceId, std::chrono::milliseconds bound) {
  const std::weak_ptr<bool> alive = _alive;
  const auto due = std::make_shared<bool>(false);
  const ClockDeadline deadline(bound, [this, alive, due] {
    *due = true;
    if (!alive.expired()) wakeConnectionWaits();
  });
  for (;;) {
    std::optional<Json> entry = state().entry(deviceId);
    if (!entry || device_connection::integerAt(*entry, "state") != device_connection::kStarting)
      co_return entry;
    if (*due) {
      // A preview that neither streams nor fails in time has failed: its tile says so, and a
      // click on it connects it again.
      modifyDeviceToken(deviceId, Json{{"state", device_connection::kFailed}});
      co_return state().entry(deviceId);
    }
    // A copy: the notifier, and its member with it, may be gone when the wait wakes.
    const Completion<> changed = _nextChange;
    co_await changed;
    if (alive.expired()) co_return std::nullopt;
  }
}
