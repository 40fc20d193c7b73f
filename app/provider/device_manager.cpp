
// The device manager's control area: the ticks and the runner's sync group, the open windows,
// sync mode and the operations on the ticked phones. Placing lives in device_placing.cpp,
// opening in device_opening.cpp.
#include "provider/device_manager.h"

#include <QSet>

#include "commons/detached_task.h"
#include "commons/native/device_manager_services.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_connection.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"

namespace {

// Forwards the manager channel's events to the notifier.
class DeviceManagerLink : public DeviceManagerServices {
 public:
  explicit DeviceManagerLink(ProviderContainer& container) : _container(container) {}

  // Hands out a copy of the entry, so a change made to the result does not reach the state;
  // changes go through modifyDeviceToken.
  std::optional<Json> connectionEntry(const QString& deviceId) const override {
    return notifier().state().entry(deviceId);
  }
  void modifyDeviceToken(const QString& deviceId, const Json& update) override {
    notifier().modifyDeviceToken(deviceId, update);
  }
  void onControllerVisible(const QString& deviceId, bool shown) override {
    notifier().onControllerVisible(deviceId, shown);
  }
  void setPhoneSwipe(const QString& deviceId, std::int64_t code) override {
    notifier().setPhoneSwipe(deviceId, code);
  }
  void hintOperateFormOver() override { notifier().hintOperateFormOver(); }

 private:
  // Looked up at each call instead of being held, so building the link does not need the notifier
  // yet.
  DeviceManagerNotifier& notifier() const { return _container.read<DeviceManagerNotifier>(); }
  ProviderContainer& _container;
};

}  // namespace

// Copying the state copies the token map's shared pointers, not the entries behind them: the old
// and the new state refer to the same Json objects.
DeviceManagerState DeviceManagerState::copyWith(DeviceManagerChanges changes) const {
  DeviceManagerState next = *this;
  if (changes.isSyncOperation) next.isSyncOperation = *changes.isSyncOperation;
  if (changes.selectedDeviceIds) next.selectedDeviceIds = std::move(*changes.selectedDeviceIds);
  if (changes.selectedDeviceCloudIds) {
    next.selectedDeviceCloudIds = std::move(*changes.selectedDeviceCloudIds);
  }
  if (changes.appearedDeviceIds) next.appearedDeviceIds = std::move(*changes.appearedDeviceIds);
  if (changes.tokensCacheMap) next.tokensCacheMap = std::move(*changes.tokensCacheMap);
  // Assigned without a test, unlike the fields above, so publishing new ticks or a new sync mode
  // also drops the picked model.
  next.selectedBrandInfo = std::move(changes.selectedBrandInfo);
  return next;
}

// A null pointer in the map counts as no entry. The result is a copy, so later in-place updates do
// not show in it.
std::optional<Json> DeviceManagerState::entry(const QString& deviceId) const {
  const auto found = tokensCacheMap.find(deviceId);
  if (found == tokensCacheMap.end() || !found->second) return std::nullopt;
  return *found->second;
}

// The open window is tested first, so a phone whose entry says paused still shows as streaming
// while its window is listed as open.
const CloudPhoneState& DeviceManagerState::connectionState(const QString& deviceId) const {
  if (appearedDeviceIds.contains(deviceId)) return CloudPhoneState::streaming;
  const std::optional<Json> found = entry(deviceId);
  return CloudPhoneState::fromCode(found ? device_connection::integerAt(*found, "state")
                                         : std::nullopt);
}

DeviceManagerNotifier::DeviceManagerNotifier(ProviderContainer& container)
    : StateNotifier(DeviceManagerState{.container = &container}), _container(container) {
  // Any published state may carry the connection change a parked wait is looking for, so each
  // publish wakes the waits to check again.
  _changes = listen([this](const DeviceManagerState&) { wakeConnectionWaits(); });
}

DeviceManagerNotifier::~DeviceManagerNotifier() {
  // No wait stays parked for good: each wakes, finds the notifier gone and ends.
  _alive.reset();
  wakeConnectionWaits();
}

void DeviceManagerNotifier::init() {
  // Comes before the emptying, so that connection data still on its way is not written into the
  // fresh map when it arrives.
  endPlacings();
  setState(state().copyWith({.selectedDeviceIds = OrderedIdSet{},
                             .selectedDeviceCloudIds = OrderedIdSet{},
                             .appearedDeviceIds = OrderedIdSet{},
                             .tokensCacheMap = TokensCacheMap{}}));
}

// Without close, the new ticks go to the runner first and are published after its answer. With
// close, the whole change is published before the call returns, as that path never waits.
QCoro::Task<void> DeviceManagerNotifier::selectDevices(std::vector<Device> devices, bool select,
                                                       bool close) {
  if (devices.empty()) co_return;
  OrderedIdSet ids = state().selectedDeviceIds;
  OrderedIdSet cloudIds = state().selectedDeviceCloudIds;
  if (select) {
    for (const Device& device : devices) {
      ids.insert(idOf(device));
      cloudIds.insert(device_connection::cloudIdOf(device));
    }
  } else {
    for (const Device& device : devices) {
      ids.erase(idOf(device));
      cloudIds.erase(device_connection::cloudIdOf(device));
    }
  }
  if (!close) {
    auto ticking = syncAndPublishTicks(std::move(ids), std::move(cloudIds));
    co_await std::move(ticking);
    co_return;
  }
  // Closing also takes the phones off the open windows, otherwise connectionState would go on
  // reporting them as streaming.
  OrderedIdSet appeared = state().appearedDeviceIds;
  QStringList ended;
  for (const Device& device : devices) {
    appeared.erase(idOf(device));
    ended << idOf(device);
    // The entry stays in the map and is marked paused in place, so every state that shares it sees
    // the change. A phone without an entry gets none.
    const auto found = state().tokensCacheMap.find(idOf(device));
    if (found != state().tokensCacheMap.end() && found->second) {
      (*found->second)["state"] = device_connection::kPaused;
    }
  }
  device_connection::sendDetached(device_connection::channel().endPreview(ended, false));
  setState(state().copyWith({.selectedDeviceIds = std::move(ids),
                             .selectedDeviceCloudIds = std::move(cloudIds),
                             .appearedDeviceIds = std::move(appeared),
                             .tokensCacheMap = state().tokensCacheMap}));
}

// The order comes from the query, not from the set: ticks made as C, A with the display order A,
// B, C give A, C.
QCoro::Task<QStringList> DeviceManagerNotifier::getOrderedDeviceIds(OrderedIdSet ids) {
  auto reading =
      _container.read<DeviceDataNotifier>().state().getOrderedDevices({.deviceIds = ids.toSet()});
  const std::vector<Device> devices = co_await std::move(reading);
  QStringList ordered;
  for (const Device& device : devices) ordered << idOf(device);
  co_return ordered;
}

void DeviceManagerNotifier::updatePodInfo(const std::vector<Device>& devices) {
  for (const Device& device : devices) {
    const std::optional<Json> entry = state().entry(idOf(device));
    // A phone without connection data was never previewed: the runner has no session for it.
    if (!entry || !device_connection::stringAt(*entry, "connectUrl")) continue;
    // The record joins the stored connection entry with the changed row, which is why a phone
    // needs both to be updated.
    device_connection::sendDetached(
        device_connection::channel().updatePodInfo(device_connection::podRecordOf(*entry, device)));
  }
}

// Merges field by field: an entry with a state and a port that receives only a new state keeps its
// port. An unknown phone gets no new entry, and an update that is not a JSON object is ignored.
void DeviceManagerNotifier::modifyDeviceToken(const QString& deviceId, const Json& update) {
  const auto found = state().tokensCacheMap.find(deviceId);
  if (found == state().tokensCacheMap.end() || !found->second || !update.is_object()) return;
  for (const auto& [key, value] : update.items()) (*found->second)[key] = value;
  // The fields were already changed in place through the shared entry; publishing the same map is
  // what tells the listeners and wakes the connection waits.
  setState(state().copyWith({.tokensCacheMap = state().tokensCacheMap}));
}

void DeviceManagerNotifier::onControllerVisible(const QString& deviceId, bool shown) {
  OrderedIdSet appeared = state().appearedDeviceIds;
  // Both calls answer whether the set changed, so a repeated report for the same window publishes
  // nothing.
  const bool changed = shown ? appeared.insert(deviceId) : appeared.erase(deviceId);
  if (changed) setState(state().copyWith({.appearedDeviceIds = std::move(appeared)}));
}

QCoro::Task<void> DeviceManagerNotifier::setSyncMode(bool sync) {
  if (sync == state().isSyncOperation) co_return;
  // Expires once the destructor drops _alive. After each wait it must be checked before any member
  // is touched, since the notifier may have gone meanwhile.
  const std::weak_ptr<bool> alive = _alive;
  auto switching = device_connection::channel().setSyncMode(sync);
  co_await std::move(switching);
  if (alive.expired()) co_return;
  // Published only after the runner's call has completed, so the shown mode does not run ahead of
  // the runner.
  setState(state().copyWith({.isSyncOperation = sync}));
}

// Replaces the present ticks instead of adding to them. The rows arrive in display order, so their
// ids can go to the runner without a call to getOrderedDeviceIds.
QCoro::Task<void> DeviceManagerNotifier::selectNumberDevices(qint64 count) {
  const std::weak_ptr<bool> alive = _alive;
  auto reading = _container.read<DeviceDataNotifier>().state().getOrderedDevices({.count = count});
  const std::vector<Device> devices = co_await std::move(reading);
  if (alive.expired()) co_return;
  OrderedIdSet ids;
  OrderedIdSet cloudIds;
  for (const Device& device : devices) {
    ids.insert(idOf(device));
    cloudIds.insert(device_connection::cloudIdOf(device));
  }
  // When the same phones are already ticked, neither the runner nor the listeners are bothered.
  if (ids.sameMembers(state().selectedDeviceIds)) co_return;
  auto syncing = device_connection::channel().updateSyncInfo(ids.toList());
  co_await std::move(syncing);
  if (alive.expired()) co_return;
  setState(state().copyWith(
      {.selectedDeviceIds = std::move(ids), .selectedDeviceCloudIds = std::move(cloudIds)}));
}

// Inverts only the phones of the panel: with A, B and C shown and A ticked, B and C end up ticked.
// A ticked id that is not in the panel keeps its tick.
QCoro::Task<void> DeviceManagerNotifier::invertSelectDevices() {
  const std::vector<Device> panel = _container.read<DeviceDataNotifier>().state().selectedDevices;
  if (panel.empty()) co_return;
  OrderedIdSet ids = state().selectedDeviceIds;
  OrderedIdSet cloudIds = state().selectedDeviceCloudIds;
  OrderedIdSet added, removed, addedCloud, removedCloud;
  // Each phone is sorted by the ticks as they were at the start, and the sets change only after
  // the loop. Device ids and pod ids are judged separately, each against its own set.
  for (const Device& device : panel) {
    (ids.contains(idOf(device)) ? removed : added).insert(idOf(device));
    (cloudIds.contains(device_connection::cloudIdOf(device)) ? removedCloud : addedCloud)
        .insert(device_connection::cloudIdOf(device));
  }
  for (const QString& id : removed) ids.erase(id);
  for (const QString& id : added) ids.insert(id);
  for (const QString& id : removedCloud) cloudIds.erase(id);
  for (const QString& id : addedCloud) cloudIds.insert(id);
  auto ticking = syncAndPublishTicks(std::move(ids), std::move(cloudIds));
  co_await std::move(ticking);
}

QCoro::Task<void> DeviceManagerNotifier::syncAndPublishTicks(OrderedIdSet ids,
                                                             OrderedIdSet cloudIds) {
  const std::weak_ptr<bool> alive = _alive;
  // Passes a copy, because the set itself is still needed for the publish at the end. The runner
  // receives display order while the state keeps tick order.
  auto ordering = getOrderedDeviceIds(ids);
  const QStringList ordered = co_await std::move(ordering);
  if (alive.expired()) co_return;
  auto syncing = device_connection::channel().updateSyncInfo(ordered);
  co_await std::move(syncing);
  if (alive.expired()) co_return;
  // Only the tick sets: the connection entries and windows may have changed meanwhile.
  setState(state().copyWith(
      {.selectedDeviceIds = std::move(ids), .selectedDeviceCloudIds = std::move(cloudIds)}));
}

void DeviceManagerNotifier::setPhoneSwipe(const QString& deviceId, std::int64_t code) {
  QString loading;
  QString command;
  if (code == 200) {
    loading = QStringLiteral("正在执行开始摇一摇指令...");
    // Turns the mocked sensor on with the shake path, waits five seconds and turns it off again;
    // each && runs the next part only if the one before succeeded.
    command = QStringLiteral(
        "dg config -a sensor.mock=true -a sensor.path=shake &&sleep 5s&&dg config -a "
        "sensor.mock=false");
  } else if (code == 201) {
    loading = QStringLiteral("正在执行停止摇一摇指令...");
    command = QStringLiteral("dg config -a sensor.mock=true -a sensor.path=");
  } else {
    // Any other code ends here, before the loading overlay is opened, so there is nothing to
    // close.
    return;
  }
  std::vector<QString> podIds;
  // The request addresses phones by pod id, so the device id is first translated through the
  // panel's rows.
  for (const Device& device : _container.read<DeviceDataNotifier>().state().selectedDevices) {
    if (idOf(device) == deviceId) {
      podIds.push_back(device_connection::cloudIdOf(device));
      break;
    }
  }
  DialogService::instance().showLoading(loading);
  // The values are passed as parameters, not captured: a coroutine keeps its parameters in its own
  // frame, while the captures of this temporary lambda would be gone after the first suspension.
  startDetached([](std::vector<QString> pods, QString shell) -> QCoro::Task<void> {
    // Failure is assumed from the start and cleared only by a confirmed success, so an exception
    // leaves this general text for the toast.
    std::optional<QString> failure = QStringLiteral("执行摇一摇指令失败");
    try {
      auto request = device_module::startSwipe(std::move(pods), std::move(shell));
      const ApiResponse<BaseResponse> answer = co_await std::move(request);
      if (!answer.isError() && answer.data && answer.data->isSuccess()) {
        // The message in the answer's data is preferred; the one of the surrounding response is
        // used only when the data has none.
        failure.reset();
      } else if (answer.data && answer.data->msg) {
        *failure += QStringLiteral(": ") + *answer.data->msg;
      } else if (answer.message && answer.message->msg()) {
        *failure += QStringLiteral(": ") + *answer.message->msg();
      }
    } catch (const std::exception&) {
    }
    // Stands after the try block, so the overlay closes on success, on a refused request and after
    // a caught exception alike.
    DialogService::instance().closeLoading();
    if (failure) startDetached(VarnoDialog::showToast(*failure, false));
  }(std::move(podIds), std::move(command)));
}

void DeviceManagerNotifier::batchScreenshot() {
  if (state().selectedDeviceIds.isEmpty()) {
    startDetached(VarnoDialog::showToast(QStringLiteral("请选择需允许操作的云机"), false));
    return;
  }
  // Sent detached: the call returns without waiting for the runner to take the screenshots.
  device_connection::sendDetached(
      device_connection::channel().batchScreenshot(state().selectedDeviceIds.toList()));
}

void DeviceManagerNotifier::hintOperateFormOver() {
  startDetached(VarnoDialog::showNotify(
      QStringLiteral("建议打开的操作窗口不超过10个，可以关闭其它窗口后，再打开此窗口"),
      NotifyKind::warning));
}

// The pick lasts only until the next copyWith that names no brand, so read it before publishing
// anything else.
void DeviceManagerNotifier::setMobileBrandList(std::optional<MobileBrandList> brand) {
  setState(state().copyWith({.selectedBrandInfo = std::move(brand)}));
}

// As setState is not called, no listener runs and no connection wait wakes; the ticked device ids
// stay as they are.
void DeviceManagerNotifier::clearSelectedDeviceCloudIds() {
  // The session's end empties the pod ids quietly; the state object is this notifier's own.
  const_cast<DeviceManagerState&>(state()).selectedDeviceCloudIds.clear();
}

namespace device_manager {

void provideServices(ProviderContainer& container) {
  // The link keeps a reference to the container passed to the factory, so that container must
  // outlive it.
  container.overrideWith<DeviceManagerServices>(
      [](ProviderContainer& owner) { return std::make_unique<DeviceManagerLink>(owner); });
}

}  // namespace device_manager
