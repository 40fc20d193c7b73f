#include "provider/device_manager.h"

#include <QCoreApplication>
#include <QSet>

#include "commons/detached_task.h"
#include "commons/native/device_manager_services.h"
#include "commons/native/pod_record.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/app_exception.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/clock.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_data.h"
#include "provider/device_dialog_builders.h"
#include "provider/provider_container.h"

namespace {

// The notice for a phone past its expiry, from the module that registered it.
QCoro::Task<void> showOverExpireNotice(DeviceDialogBuilders* builders, Device device) {
  auto shown =
      builders->show(QStringLiteral("deviceOverExpireConfirmationDialog"), std::any{device});
  co_await std::move(shown);
}

const QString kTokensLoading =
    QStringLiteral("首次加载的设备将初始化拉流参数，请耐心等待，建议分组选择200台以内...");
constexpr std::int64_t kStarting = 1;
constexpr std::int64_t kFailed = -4;
constexpr std::int64_t kPaused = -1;
constexpr std::int64_t kExpired = -5;

QString cloudIdOf(const Device& device) { return device.cloudId.value_or(QString()); }

WindowsManagerChannel& channel() { return WindowsManagerChannel::initialize(); }

// Sends a channel call without waiting for its answer.
void sendDetached(QCoro::Task<engine::EncodableValue> call) {
  startDetached([](QCoro::Task<engine::EncodableValue> pending) -> QCoro::Task<void> {
    co_await std::move(pending);
  }(std::move(call)));
}

std::optional<QString> textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  if (value.is_number()) return QString::fromStdString(value.dump());
  return std::nullopt;
}

std::optional<QString> nonEmptyText(const Json& map, const char* key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  auto text = textOf(*found);
  return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<QString> nonEmptyString(const Json& map, const char* key) {
  const auto found = map.find(key);
  if (found == map.end() || !found->is_string()) return std::nullopt;
  QString text = QString::fromStdString(found->get<std::string>());
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Json connection(const QString& podId, const QString& url, const QString& port,
                const QString& token) {
  return Json{{"podId", podId.toStdString()},
              {"connectUrl", url.toStdString()},
              {"connectPort", port.toStdString()},
              {"connectToken", token.toStdString()}};
}

// The connection data of one item of the batch answer, none when the item is not usable.
std::optional<std::pair<QString, Json>> tokenOf(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const auto upId = nonEmptyText(item, "upId");
  const auto cmNo = nonEmptyText(item, "cmNo");
  const auto info = item.find("resultInfo");
  if (!upId || !cmNo || info == item.end() || !info->is_object()) return std::nullopt;
  const auto sessionId = nonEmptyText(*info, "sessionId");
  const auto controls = info->find("controlList");
  if (sessionId && controls != info->end() && controls->is_array()) {
    if (controls->empty() || !controls->front().is_object()) return std::nullopt;
    const Json& control = controls->front();
    const auto infos = control.find("controlInfoList");
    if (infos == control.end() || !infos->is_array() || infos->empty() ||
        !infos->front().is_object()) {
      return std::nullopt;
    }
    const Json& endpoint = infos->front();
    const auto ip = nonEmptyText(endpoint, "controlIp");
    if (!ip) return std::nullopt;
    QString port;
    if (const auto found = endpoint.find("controlPort");
        found != endpoint.end() && found->is_number()) {
      port = textOf(*found).value_or(QString()).trimmed();
    }
    return std::pair{*upId, connection(*cmNo, *ip, port, *sessionId)};
  }
  const auto url = nonEmptyString(*info, "connectUrl");
  const auto token = nonEmptyString(*info, "connectToken");
  if (!url || !token) return std::nullopt;
  return std::pair{*upId, connection(*cmNo, *url, QString(), *token)};
}

std::map<QString, Json> tokensOf(const Json& data) {
  std::map<QString, Json> tokens;
  if (!data.is_array()) return tokens;
  for (const Json& item : data) {
    if (auto token = tokenOf(item)) tokens[token->first] = std::move(token->second);
  }
  return tokens;
}

std::optional<std::int64_t> integerAt(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

std::optional<QString> stringAt(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

bool viewOnly(const Device& device) {
  return device.authType == 2 && device.isAuthorizedOperate == 0;
}

// The pod record of a phone from its connection entry and its row.
PodRecord podRecordOf(const Json& entry, const Device& device) {
  PodRecord record;
  record.connectUrl = stringAt(entry, "connectUrl");
  record.connectPort = stringAt(entry, "connectPort");
  record.connectToken = stringAt(entry, "connectToken");
  record.state = integerAt(entry, "state");
  record.textureId = integerAt(entry, "textureId");
  record.subSupplierCode = device.aliasSupplierCode.value_or(QString());
  record.id = idOf(device);
  record.podId = cloudIdOf(device);
  record.name = device.name.value_or(QString());
  record.code = device.code.value_or(QString());
  record.controllable = !viewOnly(device);
  return record;
}

QString messageOf(const AppException& error) { return error.msg().value_or(error.toString()); }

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

// Forwards the manager channel's events to the notifier.
class DeviceManagerLink : public DeviceManagerServices {
 public:
  explicit DeviceManagerLink(ProviderContainer& container) : _container(container) {}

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
  DeviceManagerNotifier& notifier() const { return _container.read<DeviceManagerNotifier>(); }
  ProviderContainer& _container;
};

}  // namespace

DeviceManagerState DeviceManagerState::copyWith(DeviceManagerChanges changes) const {
  DeviceManagerState next = *this;
  if (changes.isSyncOperation) next.isSyncOperation = *changes.isSyncOperation;
  if (changes.selectedDeviceIds) next.selectedDeviceIds = std::move(*changes.selectedDeviceIds);
  if (changes.selectedDeviceCloudIds) {
    next.selectedDeviceCloudIds = std::move(*changes.selectedDeviceCloudIds);
  }
  if (changes.appearedDeviceIds) next.appearedDeviceIds = std::move(*changes.appearedDeviceIds);
  if (changes.tokensCacheMap) next.tokensCacheMap = std::move(*changes.tokensCacheMap);
  next.selectedBrandInfo = std::move(changes.selectedBrandInfo);
  return next;
}

std::optional<Json> DeviceManagerState::entry(const QString& deviceId) const {
  const auto found = tokensCacheMap.find(deviceId);
  if (found == tokensCacheMap.end() || !found->second) return std::nullopt;
  return *found->second;
}

const CloudPhoneState& DeviceManagerState::connectionState(const QString& deviceId) const {
  if (appearedDeviceIds.contains(deviceId)) return CloudPhoneState::streaming;
  const std::optional<Json> found = entry(deviceId);
  return CloudPhoneState::fromCode(found ? integerAt(*found, "state") : std::nullopt);
}

DeviceManagerNotifier::DeviceManagerNotifier(ProviderContainer& container)
    : StateNotifier(DeviceManagerState{.container = &container}), _container(container) {
  _changes = listen([this](const DeviceManagerState&) { wakeConnectionWaits(); });
}

DeviceManagerNotifier::~DeviceManagerNotifier() {
  // No wait stays parked for good: each wakes, finds the notifier gone and ends.
  _alive.reset();
  wakeConnectionWaits();
}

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

void DeviceManagerNotifier::init() {
  endPlacings();
  setState(state().copyWith({.selectedDeviceIds = OrderedIdSet{},
                             .selectedDeviceCloudIds = OrderedIdSet{},
                             .appearedDeviceIds = OrderedIdSet{},
                             .tokensCacheMap = TokensCacheMap{}}));
}

void DeviceManagerNotifier::endPlacings() { ++_placingRound; }

QCoro::Task<void> DeviceManagerNotifier::selectDevices(std::vector<Device> devices, bool select,
                                                       bool close) {
  if (devices.empty()) co_return;
  OrderedIdSet ids = state().selectedDeviceIds;
  OrderedIdSet cloudIds = state().selectedDeviceCloudIds;
  if (select) {
    for (const Device& device : devices) {
      ids.insert(idOf(device));
      cloudIds.insert(cloudIdOf(device));
    }
  } else {
    for (const Device& device : devices) {
      ids.erase(idOf(device));
      cloudIds.erase(cloudIdOf(device));
    }
  }
  if (!close) {
    auto ticking = syncAndPublishTicks(std::move(ids), std::move(cloudIds));
    co_await std::move(ticking);
    co_return;
  }
  OrderedIdSet appeared = state().appearedDeviceIds;
  QStringList ended;
  for (const Device& device : devices) {
    appeared.erase(idOf(device));
    ended << idOf(device);
    const auto found = state().tokensCacheMap.find(idOf(device));
    if (found != state().tokensCacheMap.end() && found->second) {
      (*found->second)["state"] = kPaused;
    }
  }
  sendDetached(channel().endPreview(ended, false));
  setState(state().copyWith({.selectedDeviceIds = std::move(ids),
                             .selectedDeviceCloudIds = std::move(cloudIds),
                             .appearedDeviceIds = std::move(appeared),
                             .tokensCacheMap = state().tokensCacheMap}));
}

QCoro::Task<void> DeviceManagerNotifier::setTokensCache(std::vector<Device> devices,
                                                        bool reconnect) {
  // The notifier may go while this waits (its session ends): nothing of it is touched then. The
  // control area may be emptied meanwhile (a logout): the placing then ends without a trace, so
  // that no phone of the account that left comes back with a live preview.
  const std::weak_ptr<bool> alive = _alive;
  const std::uint64_t round = _placingRound;
  const auto ended = [&] { return alive.expired() || _placingRound != round; };
  const LoadingScope loading(kTokensLoading);
  std::optional<QString> failure;
  try {
    TokensCacheMap working = state().tokensCacheMap;
    std::vector<QString> requested;
    for (const Device& device : devices) {
      const auto found = working.find(idOf(device));
      const std::optional<std::int64_t> texture = found != working.end() && found->second
                                                      ? integerAt(*found->second, "textureId")
                                                      : std::nullopt;
      if (reconnect || !texture || *texture < 0) requested.push_back(idOf(device));
    }
    std::map<QString, Json> tokens;
    if (!requested.empty()) {
      auto request = device_module::batchToken(requested);
      const ApiResponse<BaseResponse> answer = co_await std::move(request);
      if (ended()) co_return;
      if (answer.isError() && answer.message) answer.message->raise();
      if (!answer.data) throw AppException(std::nullopt, std::nullopt);
      if (!answer.data->isSuccess()) throw AppException(answer.data->intCode(), answer.data->msg);
      tokens = tokensOf(answer.data->data);
    }
    std::vector<PodRecord> records;
    for (const Device& device : devices) {
      const QString id = idOf(device);
      if (reconnect) {
        auto ending = channel().endPreview({id}, true);
        co_await std::move(ending);
        if (ended()) co_return;
        working.erase(id);
      }
      const auto token = tokens.find(id);
      if (token != tokens.end() && stringAt(token->second, "podId") == cloudIdOf(device)) {
        Json fresh = token->second;
        fresh["state"] = kStarting;
        working[id] = std::make_shared<Json>(std::move(fresh));
      } else {
        const auto found = working.find(id);
        Json older = found != working.end() && found->second ? *found->second : Json::object();
        if (stringAt(older, "podId") != cloudIdOf(device) && !older.contains("connectUrl") &&
            !older.contains("connectToken")) {
          working[id] = std::make_shared<Json>(Json{{"state", kFailed}});
        } else {
          older["state"] = kStarting;
          working[id] = std::make_shared<Json>(std::move(older));
        }
      }
      if (integerAt(*working[id], "state") != kFailed) {
        records.push_back(podRecordOf(*working[id], device));
      }
    }
    auto ordering = getOrderedDeviceIds(state().selectedDeviceIds);
    const QStringList ordered = co_await std::move(ordering);
    if (ended()) co_return;
    sendDetached(channel().updateSyncInfo(ordered));
    sendDetached(channel().startPreview(records));
    // Only this call's phones take the entries built here: connection changes of other phones
    // that arrived while it waited for the service stay as they are.
    TokensCacheMap current = state().tokensCacheMap;
    for (const Device& device : devices) {
      const QString id = idOf(device);
      const auto built = working.find(id);
      if (built != working.end()) {
        current[id] = built->second;
      } else {
        current.erase(id);
      }
    }
    setState(state().copyWith({.tokensCacheMap = std::move(current)}));
  } catch (const AppException& error) {
    failure = messageOf(error);
  } catch (const std::exception& error) {
    failure = QStringLiteral("获取拉流参数失败: ") + QString::fromUtf8(error.what());
  }
  if (failure) startDetached(VarnoDialog::showToast(*failure, false));
}

void DeviceManagerNotifier::removeDevicesToken(const QSet<QString>& ids) {
  TokensCacheMap tokens = state().tokensCacheMap;
  bool dropped = false;
  for (const QString& id : ids) dropped = tokens.erase(id) > 0 || dropped;
  if (dropped) setState(state().copyWith({.tokensCacheMap = std::move(tokens)}));
}

QCoro::Task<QStringList> DeviceManagerNotifier::getOrderedDeviceIds(OrderedIdSet ids) {
  auto reading =
      _container.read<DeviceDataNotifier>().state().getOrderedDevices({.deviceIds = ids.toSet()});
  const std::vector<Device> devices = co_await std::move(reading);
  QStringList ordered;
  for (const Device& device : devices) ordered << idOf(device);
  co_return ordered;
}

QCoro::Task<void> DeviceManagerNotifier::popupDevices(Device device) {
  const std::optional<Json> entry = state().entry(idOf(device));
  if (!entry) co_return;
  if (integerAt(*entry, "state") == kExpired) {
    startDetached(showOverExpireNotice(&_container.read<DeviceDialogBuilders>(), device));
    co_return;
  }
  PodRecord record = podRecordOf(*entry, device);
  record.owner = device.authType != 2;
  auto opening = channel().startControl(record);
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
    if (!entry || integerAt(*entry, "state") != kStarting) co_return entry;
    if (*due) {
      // A preview that neither streams nor fails in time has failed: its tile says so, and a
      // click on it connects it again.
      modifyDeviceToken(deviceId, Json{{"state", kFailed}});
      co_return state().entry(deviceId);
    }
    // A copy: the notifier, and its member with it, may be gone when the wait wakes.
    const Completion<> changed = _nextChange;
    co_await changed;
    if (alive.expired()) co_return std::nullopt;
  }
}

void DeviceManagerNotifier::modifyDeviceToken(const QString& deviceId, const Json& update) {
  const auto found = state().tokensCacheMap.find(deviceId);
  if (found == state().tokensCacheMap.end() || !found->second || !update.is_object()) return;
  for (const auto& [key, value] : update.items()) (*found->second)[key] = value;
  setState(state().copyWith({.tokensCacheMap = state().tokensCacheMap}));
}

void DeviceManagerNotifier::onControllerVisible(const QString& deviceId, bool shown) {
  OrderedIdSet appeared = state().appearedDeviceIds;
  const bool changed = shown ? appeared.insert(deviceId) : appeared.erase(deviceId);
  if (changed) setState(state().copyWith({.appearedDeviceIds = std::move(appeared)}));
}

QCoro::Task<void> DeviceManagerNotifier::setSyncMode(bool sync) {
  if (sync == state().isSyncOperation) co_return;
  const std::weak_ptr<bool> alive = _alive;
  auto switching = channel().setSyncMode(sync);
  co_await std::move(switching);
  if (alive.expired()) co_return;
  setState(state().copyWith({.isSyncOperation = sync}));
}

QCoro::Task<void> DeviceManagerNotifier::selectNumberDevices(qint64 count) {
  const std::weak_ptr<bool> alive = _alive;
  auto reading = _container.read<DeviceDataNotifier>().state().getOrderedDevices({.count = count});
  const std::vector<Device> devices = co_await std::move(reading);
  if (alive.expired()) co_return;
  OrderedIdSet ids;
  OrderedIdSet cloudIds;
  for (const Device& device : devices) {
    ids.insert(idOf(device));
    cloudIds.insert(cloudIdOf(device));
  }
  if (ids.sameMembers(state().selectedDeviceIds)) co_return;
  auto syncing = channel().updateSyncInfo(ids.toList());
  co_await std::move(syncing);
  if (alive.expired()) co_return;
  setState(state().copyWith(
      {.selectedDeviceIds = std::move(ids), .selectedDeviceCloudIds = std::move(cloudIds)}));
}

QCoro::Task<void> DeviceManagerNotifier::invertSelectDevices() {
  const std::vector<Device> panel = _container.read<DeviceDataNotifier>().state().selectedDevices;
  if (panel.empty()) co_return;
  OrderedIdSet ids = state().selectedDeviceIds;
  OrderedIdSet cloudIds = state().selectedDeviceCloudIds;
  OrderedIdSet added, removed, addedCloud, removedCloud;
  for (const Device& device : panel) {
    (ids.contains(idOf(device)) ? removed : added).insert(idOf(device));
    (cloudIds.contains(cloudIdOf(device)) ? removedCloud : addedCloud).insert(cloudIdOf(device));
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
  auto ordering = getOrderedDeviceIds(ids);
  const QStringList ordered = co_await std::move(ordering);
  if (alive.expired()) co_return;
  auto syncing = channel().updateSyncInfo(ordered);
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
    command = QStringLiteral(
        "dg config -a sensor.mock=true -a sensor.path=shake &&sleep 5s&&dg config -a "
        "sensor.mock=false");
  } else if (code == 201) {
    loading = QStringLiteral("正在执行停止摇一摇指令...");
    command = QStringLiteral("dg config -a sensor.mock=true -a sensor.path=");
  } else {
    return;
  }
  std::vector<QString> podIds;
  for (const Device& device : _container.read<DeviceDataNotifier>().state().selectedDevices) {
    if (idOf(device) == deviceId) {
      podIds.push_back(cloudIdOf(device));
      break;
    }
  }
  DialogService::instance().showLoading(loading);
  startDetached([](std::vector<QString> pods, QString shell) -> QCoro::Task<void> {
    std::optional<QString> failure = QStringLiteral("执行摇一摇指令失败");
    try {
      auto request = device_module::startSwipe(std::move(pods), std::move(shell));
      const ApiResponse<BaseResponse> answer = co_await std::move(request);
      if (!answer.isError() && answer.data && answer.data->isSuccess()) {
        failure.reset();
      } else if (answer.data && answer.data->msg) {
        *failure += QStringLiteral(": ") + *answer.data->msg;
      } else if (answer.message && answer.message->msg()) {
        *failure += QStringLiteral(": ") + *answer.message->msg();
      }
    } catch (const std::exception&) {
    }
    DialogService::instance().closeLoading();
    if (failure) startDetached(VarnoDialog::showToast(*failure, false));
  }(std::move(podIds), std::move(command)));
}

void DeviceManagerNotifier::batchScreenshot() {
  if (state().selectedDeviceIds.isEmpty()) {
    startDetached(VarnoDialog::showToast(QStringLiteral("请选择需允许操作的云机"), false));
    return;
  }
  sendDetached(channel().batchScreenshot(state().selectedDeviceIds.toList()));
}

void DeviceManagerNotifier::hintOperateFormOver() {
  startDetached(VarnoDialog::showNotify(
      QStringLiteral("建议打开的操作窗口不超过10个，可以关闭其它窗口后，再打开此窗口"),
      NotifyKind::warning));
}

void DeviceManagerNotifier::setMobileBrandList(std::optional<MobileBrandList> brand) {
  setState(state().copyWith({.selectedBrandInfo = std::move(brand)}));
}

void DeviceManagerNotifier::clearSelectedDeviceCloudIds() {
  // The session's end empties the pod ids quietly; the state object is this notifier's own.
  const_cast<DeviceManagerState&>(state()).selectedDeviceCloudIds.clear();
}

namespace device_manager {

void provideServices(ProviderContainer& container) {
  container.overrideWith<DeviceManagerServices>(
      [](ProviderContainer& owner) { return std::make_unique<DeviceManagerLink>(owner); });
}

}  // namespace device_manager
