/*
 * Holds the device page's state and drives the control area: placing phones, taking them out,
 * syncing them with the tables and opening their windows. Placing marks the phones in _placing,
 * has the device manager fetch their connection data, and then adds them to the panel list.
 * Because the coroutines suspend, the longer ones keep a weak reference to _alive and a copy of
 * the _emptied count, and give up after a wait when either shows that their control area is gone.
 * The state's queries turn the active tab, its sort and the keyword into a filter for the
 * database.
 */
#include "provider/device_data.h"

#include "commons/cloud_phone_state.h"
#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/app_exception.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "database/app_database.h"
#include "provider/device_expiry.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"

namespace device_data {

// The default entry carries empty strings for field and type, the same values that init() puts
// into the state.
const std::vector<SortItem> devicesSortList = {
    {"", "", "默认排序", "assets/svg/sort_default.svg"},
    {"endTime", "ASC", "时间升序", "assets/svg/sort_time_up.svg"},
    {"endTime", "DESC", "时间降序", "assets/svg/sort_time_down.svg"},
    {"name", "ASC", "名称升序", "assets/svg/sort_name_up.svg"},
    {"name", "DESC", "名称降序", "assets/svg/sort_name_down.svg"},
    {"grpName", "ASC", "分组升序", "assets/svg/sort_group_up.svg"},
    {"grpName", "DESC", "分组降序", "assets/svg/sort_group_down.svg"},
    {"sort", "ASC", "自定义排序", "assets/svg/sort_custom.svg"},
};

}  // namespace device_data

namespace {

const QString kCleaning = QStringLiteral("正在清理缓存数据...");
const QString kAll = QStringLiteral("all");

bool placed(const std::vector<Device>& panel, const QString& id) {
  return std::any_of(panel.begin(), panel.end(),
                     [&](const Device& device) { return idOf(device) == id; });
}

// A placed phone that the fresh row no longer lets stay in the control area.
bool vanished(const Device& placedCopy, const Device* fresh) {
  // A null row means that the sync no longer found the phone; a frozen one counts as gone as well.
  if (fresh == nullptr || fresh->freezeStatus == 1) return true;
  // Only a phone placed with authType 1 is taken out for a changed type; for other types a change
  // of isAuthorizedOperate, in either direction, decides.
  if (placedCopy.authType == 1 && fresh->authType != placedCopy.authType) return true;
  return fresh->isAuthorizedOperate != placedCopy.isAuthorizedOperate;
}

// The phones of `fresh` whose name differs from their copy in `placed`.
std::vector<Device> renamedAmong(const std::vector<Device>& placed,
                                 const std::vector<Device>& fresh) {
  // The map points into `placed`, which must stay unchanged while the map is in use. Phones that
  // are not placed are passed over.
  std::map<QString, const Device*> placedById;
  for (const Device& device : placed) placedById[idOf(device)] = &device;
  std::vector<Device> renamed;
  for (const Device& device : fresh) {
    const auto found = placedById.find(idOf(device));
    if (found != placedById.end() && found->second->name != device.name) renamed.push_back(device);
  }
  return renamed;
}

// A placed phone whose preview has ended without streaming: opening it connects it again, as a
// click on its tile does. One that streams, is starting, has its window open or is past its
// expiry (whose notice the open shows) is not connected again.
bool connectsAgain(const CloudPhoneState& state) {
  return state != CloudPhoneState::success && state != CloudPhoneState::starting &&
         state != CloudPhoneState::streaming && state != CloudPhoneState::expired;
}

// Marks phones as being placed for as long as it lives, however their placing ends; calls that
// wait for them wake when it goes. Once the control area was emptied meanwhile, the marks are
// no longer its own (emptying forgets every placing) and stay as they are.
class PlacingRound {
 public:
  PlacingRound(std::map<QString, Completion<>>& placing, std::weak_ptr<bool> alive,
               const std::uint64_t& emptied, const std::vector<Device>& devices)
      : _placing(placing), _alive(std::move(alive)), _emptied(emptied), _emptiedAtStart(emptied) {
    for (const Device& device : devices) {
      _ids << idOf(device);
      // The ids of one round share one completion, so a call waiting for any of them wakes when
      // the whole round ends.
      _placing[idOf(device)] = _done;
    }
  }
  ~PlacingRound() {
    // The liveness test must come first: _emptied and _placing are references into the notifier
    // and may not be touched once it is gone. After an emptying, a mark under the same id may
    // belong to a newer round, and erasing it would let a third call place that phone twice.
    if (!_alive.expired() && _emptied == _emptiedAtStart) {
      for (const QString& id : _ids) _placing.erase(id);
    }
    // Completed in either case, so that waiting calls are not left suspended after an emptying;
    // the marks go first, so a call resumed here does not find a finished placing.
    _done.complete();
  }
  PlacingRound(const PlacingRound&) = delete;
  PlacingRound& operator=(const PlacingRound&) = delete;

 private:
  std::map<QString, Completion<>>& _placing;
  std::weak_ptr<bool> _alive;
  const std::uint64_t& _emptied;  // the notifier's count, read only while it lives
  std::uint64_t _emptiedAtStart;
  QStringList _ids;
  Completion<> _done;
};

// A device list filter; every field given, so that none is left out by mistake.
DeviceListFilter filterOf(std::optional<QString> groupId, std::optional<QString> groupSortField,
                          std::optional<QString> groupSortType, std::optional<QString> keyword,
                          std::optional<QString> sortField, std::optional<QString> sortType) {
  DeviceListFilter filter;
  filter.groupId = std::move(groupId);
  filter.groupSortField = std::move(groupSortField);
  filter.groupSortType = std::move(groupSortType);
  filter.keyword = std::move(keyword);
  filter.sortField = std::move(sortField);
  filter.sortType = std::move(sortType);
  return filter;
}

}  // namespace

// A field counts as given when its optional holds a value, even an empty one: searchKeyword =
// QString() clears the keyword, while an absent searchKeyword keeps it.
DeviceDataState DeviceDataState::copyWith(DeviceDataChanges changes) const {
  DeviceDataState next = *this;
  if (changes.deviceTabIndex) next.deviceTabIndex = *changes.deviceTabIndex;
  if (changes.selectedDevices) next.selectedDevices = std::move(*changes.selectedDevices);
  if (changes.sortField) next.sortField = *changes.sortField;
  if (changes.sortType) next.sortType = *changes.sortType;
  if (changes.groupSortField) next.groupSortField = *changes.groupSortField;
  if (changes.groupSortType) next.groupSortType = *changes.groupSortType;
  if (changes.searchKeyword) next.searchKeyword = *changes.searchKeyword;
  if (changes.groupReordered) next.groupReordered = *changes.groupReordered;
  if (changes.deviceReordered) next.deviceReordered = *changes.deviceReordered;
  if (changes.mapDeviceExpire) next.mapDeviceExpire = std::move(*changes.mapDeviceExpire);
  return next;
}

QSet<QString> DeviceDataState::selectedDeviceIds() const {
  QSet<QString> ids;
  for (const Device& device : selectedDevices) ids.insert(idOf(device));
  return ids;
}

QCoro::Task<std::vector<Device>> DeviceDataState::getOrderedDevices(OrderedDevicesArgs args) const {
  // Only an absent set falls back to the panel list; a given but empty set is passed on empty.
  QSet<QString> ids = args.deviceIds ? *args.deviceIds : selectedDeviceIds();
  DeviceListFilter filter;
  if (deviceTabIndex == 1) {
    // On the groups tab the group sort is given twice, for the groups and for the phones inside
    // them. The other tab asks for "all" and leaves the group sort out.
    filter = filterOf(std::nullopt, groupSortField, groupSortType, searchKeyword, groupSortField,
                      groupSortType);
  } else {
    filter = filterOf(kAll, std::nullopt, std::nullopt, searchKeyword, sortField, sortType);
  }
  return database->getOrderedDevices(std::move(ids), std::move(filter), args.count);
}

ChangeStream<std::vector<Device>> DeviceDataState::devicesInGroup(
    const QString& groupId, std::optional<QString> sortFieldOverride) const {
  // sortFieldOverride has no effect on the groups tab; on the other tab it replaces the field but
  // not the sort direction.
  if (deviceTabIndex == 1) {
    return database->watchDeviceList(filterOf(groupId, groupSortField, groupSortType, searchKeyword,
                                              groupSortField, groupSortType));
  }
  return database->watchDeviceList(filterOf(groupId, std::nullopt, std::nullopt, searchKeyword,
                                            sortFieldOverride.value_or(sortField), sortType));
}

QCoro::Task<std::vector<Device>> DeviceDataState::getDevicesInGroup(const QString& groupId) const {
  if (deviceTabIndex == 1) {
    return database->getDeviceList(
        filterOf(groupId, groupSortField, groupSortType, QString(), groupSortField, groupSortType));
  }
  return database->getDeviceList(
      filterOf(groupId, std::nullopt, std::nullopt, QString(), sortField, sortType));
}

ChangeStream<std::vector<DeviceGroupInfo>> DeviceDataState::deviceGroupsInfo() const {
  // The group sort applies whichever tab is active, since groups have no other sort in the state.
  return database->watchDeviceGroupInfoList(searchKeyword, groupSortField, groupSortType);
}

QCoro::Task<std::vector<DeviceGroupInfo>> DeviceDataState::getDeviceGroupInfoList(
    std::optional<QString> sortFieldOverride, std::optional<QString> sortTypeOverride) const {
  // Field and type fall back separately, so overriding the field alone keeps the stored direction.
  return database->getDeviceGroupInfoList(searchKeyword, sortFieldOverride.value_or(groupSortField),
                                          sortTypeOverride.value_or(groupSortType));
}

DeviceDataNotifier::DeviceDataNotifier(ProviderContainer& container)
    : StateNotifier(DeviceDataState{.container = &container, .database = &Global::database()}),
      _container(container) {}

void DeviceDataNotifier::init() {
  setState(state().copyWith({.selectedDevices = std::vector<Device>{},
                             .sortField = QString(),
                             .sortType = QString(),
                             .groupSortField = QString(),
                             .groupSortType = QString(),
                             .searchKeyword = QString(),
                             .groupReordered = false,
                             .deviceReordered = false,
                             .mapDeviceExpire = std::map<QString, std::vector<Device>>{}}));
}

// Raising the count makes suspended placings, syncs and double clicks see that their control area
// went; clearing the marks lets the same phones be placed anew at once. Nothing suspends in here,
// so no other coroutine on this thread sees one step without the other.
void DeviceDataNotifier::forgetPlacings() {
  ++_emptied;
  _placing.clear();
  _container.read<DeviceManagerNotifier>().endPlacings();
}

QCoro::Task<void> DeviceDataNotifier::clean() {
  // Must run before the first wait: a placing whose connection data arrives while the previews are
  // being cleared would otherwise still add its phones.
  forgetPlacings();
  LoadingScope loading(kCleaning);
  auto clearing = WindowsManagerChannel::initialize().clearPreviewers();
  co_await std::move(clearing);
  init();
  _container.read<DeviceManagerNotifier>().init();
}

QCoro::Task<void> DeviceDataNotifier::cleanCaches() {
  forgetPlacings();
  LoadingScope loading(kCleaning);
  auto clearing = WindowsManagerChannel::initialize().clearPreviewers();
  co_await std::move(clearing);
  // Unlike clean(), which goes through init(), this replaces just the panel list.
  setState(state().copyWith({.selectedDevices = std::vector<Device>{}}));
  _container.read<DeviceManagerNotifier>().init();
}

QCoro::Task<void> DeviceDataNotifier::syncDevicesData(SyncDevicesArgs args) {
  LoadingScope loading(QStringLiteral("同步云机数据..."));
  const std::vector<Device> panel = state().selectedDevices;
  const std::weak_ptr<bool> alive = _alive;
  // The panel read above is that of the control area as it is now: one emptied meanwhile (a
  // logout, "清理") is not filled again from it, nor is the next session's.
  const std::uint64_t emptied = _emptied;
  // The order matters: _emptied is a member, so it may be read only after _alive has shown that
  // the notifier still exists. Call this after a wait and before touching the state again.
  const auto outlived = [&] { return alive.expired() || _emptied != emptied; };
  std::optional<QString> failure;
  try {
    AppDatabase& database = *state().database;
    auto syncing =
        database.syncDevicesData(args.groupId, args.withDetail, args.withScheduledTaskStatus);
    co_await std::move(syncing);
    if (outlived()) co_return;
    QSet<QString> panelIds;
    for (const Device& device : panel) panelIds.insert(idOf(device));
    auto reading = database.getOrderedDevices(std::move(panelIds));
    std::vector<Device> fresh = co_await std::move(reading);
    if (outlived()) co_return;
    std::map<QString, const Device*> freshById;
    for (const Device& device : fresh) freshById[idOf(device)] = &device;
    std::vector<Device> gone;
    QSet<QString> goneIds;
    for (const Device& device : panel) {
      const auto found = freshById.find(idOf(device));
      // A phone without a fresh row is handed over as null, which vanished() takes as gone.
      if (vanished(device, found == freshById.end() ? nullptr : found->second)) {
        gone.push_back(device);
        goneIds.insert(idOf(device));
      }
    }
    // A phone whose rights changed or that was frozen still has a row, and the state written below
    // would put it back without this. freshById points into `fresh` and must not be read from here
    // on.
    std::erase_if(fresh, [&](const Device& device) { return goneIds.contains(idOf(device)); });
    // Runs after the erase, so a phone about to leave is not renamed first. `panel` still holds
    // the names from before the sync.
    _container.read<DeviceManagerNotifier>().updatePodInfo(renamedAmong(panel, fresh));
    // Goes through the normal way out, which also ends the previews in the device manager; with
    // nothing gone it returns at once.
    auto leaving = selectDevices(gone, false);
    co_await std::move(leaving);
    if (outlived()) co_return;
    _container.read<DeviceManagerNotifier>().removeDevicesToken(goneIds);
    // The expiring phones: the service's own phones whose time left the rows draw as a warning.
    auto everyPhone = database.getDeviceList(
        filterOf(kAll, std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt));
    auto expiring = device_expiry::expiringBySupplier(co_await std::move(everyPhone));
    if (outlived()) co_return;
    setState(state().copyWith(
        {.selectedDevices = std::move(fresh), .mapDeviceExpire = std::move(expiring)}));
  } catch (const AppException& error) {
    // AppException has to be caught ahead of std::exception to keep its own message; its
    // toString() stands in when it has none.
    failure = error.msg().value_or(error.toString());
  } catch (const std::exception& error) {
    failure = QStringLiteral("云机数据同步失败: ") + QString::fromUtf8(error.what());
  }
  // The toast runs detached, so the caller's wait ends without waiting for it. An error thrown
  // before the final setState leaves the expiring phones as they were.
  if (failure) startDetached(VarnoDialog::showToast(*failure, false));
}

QCoro::Task<void> DeviceDataNotifier::selectDevices(std::vector<Device> devices, bool select) {
  if (devices.empty()) co_return;
  if (select) {
    const std::weak_ptr<bool> alive = _alive;
    std::vector<Device> candidates;
    std::vector<Completion<>> underWay;  // phones another call is placing
    // Sorts the request into phones to place and placings to wait for. With A, A and B given and B
    // being placed by another call, `candidates` is A and `underWay` holds B's completion. No wait
    // may come between this loop and the PlacingRound below, or two calls could both choose the
    // same phone.
    for (const Device& device : devices) {
      const QString id = idOf(device);
      if (device.freezeStatus == 1 || placed(state().selectedDevices, id) ||
          placed(candidates, id)) {
        continue;
      }
      if (const auto placing = _placing.find(id); placing != _placing.end()) {
        underWay.push_back(placing->second);
      } else {
        candidates.push_back(device);
      }
    }
    if (!candidates.empty()) {
      const std::uint64_t emptied = _emptied;
      // Lives until the end of this block, so this call's marks are released before it waits for
      // others. If one call places A and wants B while another places B and wants A, each finishes
      // its own part first and neither blocks the other.
      const PlacingRound round(_placing, alive, _emptied, candidates);
      auto connecting = _container.read<DeviceManagerNotifier>().setTokensCache(candidates);
      co_await std::move(connecting);
      // A control area emptied meanwhile (a logout) gets none of these phones back.
      if (alive.expired() || _emptied != emptied) co_return;
      // Read again: phones placed or taken out meanwhile stay so.
      std::vector<Device> panel = state().selectedDevices;
      for (Device& device : candidates) {
        // The phones may be moved from here because the round keeps its own list of ids.
        if (!placed(panel, idOf(device))) panel.push_back(std::move(device));
      }
      setState(state().copyWith({.selectedDevices = std::move(panel)}));
    }
    // The end of another placing does not tell that it succeeded; a caller that needs the phone in
    // the panel must look there itself, as doubleSelectDevice does.
    for (const Completion<>& placing : underWay) co_await placing;
    co_return;
  }
  QSet<QString> leaving;
  for (const Device& device : devices) leaving.insert(idOf(device));
  std::vector<Device> panel = state().selectedDevices;
  const std::size_t before = panel.size();
  std::erase_if(panel, [&](const Device& device) { return leaving.contains(idOf(device)); });
  // When none of the phones was placed, neither the state nor the device manager is touched.
  if (panel.size() == before) co_return;
  setState(state().copyWith({.selectedDevices = std::move(panel)}));
  // The panel loses the phones first and the device manager follows detached, so the caller does
  // not wait for the previews to end.
  startDetached(
      _container.read<DeviceManagerNotifier>().selectDevices(std::move(devices), false, true));
}

QCoro::Task<void> DeviceDataNotifier::doubleSelectDevice(Device device) {
  const std::weak_ptr<bool> alive = _alive;
  const std::uint64_t emptied = _emptied;
  // Kept apart from `device`, which is moved into popupDevices at the end.
  const QString id = idOf(device);
  // The same control area as at the double click, with the phone in it.
  const auto stillWanted = [&] {
    return !alive.expired() && _emptied == emptied && placed(state().selectedDevices, id);
  };
  // A placed phone whose preview has ended is connected again directly, because selectDevices
  // skips placed phones. The other cases take the branch below: a new phone is placed, one under
  // way is waited for, and a placed one that streams or is starting passes straight through.
  if (placed(state().selectedDevices, id) && !_placing.contains(id) &&
      connectsAgain(_container.read<DeviceManagerNotifier>().state().connectionState(id))) {
    auto reconnecting =
        _container.read<DeviceManagerNotifier>().setTokensCache({device}, /*reconnect=*/true);
    co_await std::move(reconnecting);
  } else {
    auto placing = selectDevices({device}, true);
    co_await std::move(placing);
  }
  if (!stillWanted()) co_return;
  DeviceManagerNotifier& manager = _container.read<DeviceManagerNotifier>();
  // A window opens on a phone that streams; one whose preview fails, or does not stream within
  // the longest a connection takes, keeps its failed tile.
  auto connecting = manager.waitForConnection(id, DeviceManagerNotifier::connectionWait);
  const std::optional<Json> entry = co_await std::move(connecting);
  // An entry can arrive although the connection failed, so the state is checked too. stillWanted()
  // is asked before `manager` is used again after the wait.
  if (!entry || !stillWanted() || manager.state().connectionState(id) == CloudPhoneState::failed) {
    co_return;
  }
  auto opening = manager.popupDevices(std::move(device));
  co_await std::move(opening);
}

QCoro::Task<void> DeviceDataNotifier::filterDevices(QString keyword) {
  // Typing the same keyword again sets no new state.
  if (keyword != state().searchKeyword) setState(state().copyWith({.searchKeyword = keyword}));
  co_return;
}

void DeviceDataNotifier::sortDeviceList(int tabIndex, std::optional<QString> sortField,
                                        std::optional<QString> sortType) {
  // On a change of tab the optionals go to copyWith as they are, so sortDeviceList(1) alone
  // switches the tab and keeps the stored group sort.
  if (tabIndex != state().deviceTabIndex) {
    if (tabIndex == 0) {
      setState(
          state().copyWith({.deviceTabIndex = 0, .sortField = sortField, .sortType = sortType}));
    } else {
      setState(state().copyWith(
          {.deviceTabIndex = tabIndex, .groupSortField = sortField, .groupSortType = sortType}));
    }
    return;
  }
  if (tabIndex == 0) {
    // On the same tab the absent values are filled in first, so that an unchanged sort can be
    // recognised and dropped. With "name" and "ASC" stored, a call giving just "DESC" results in
    // "name" and "DESC" and is written; one giving "ASC" is not.
    const QString field = sortField.value_or(state().sortField);
    const QString type = sortType.value_or(state().sortType);
    if (field == state().sortField && type == state().sortType) return;
    setState(state().copyWith({.sortField = field, .sortType = type}));
  } else {
    const QString field = sortField.value_or(state().groupSortField);
    const QString type = sortType.value_or(state().groupSortType);
    if (field == state().groupSortField && type == state().groupSortType) return;
    setState(state().copyWith({.groupSortField = field, .groupSortType = type}));
  }
}

void DeviceDataNotifier::saveLocalDevicesOrder(std::vector<Device> devices) {
  // The flag is raised without waiting for the local write to finish; it stays up until the server
  // has taken the order or the state is reset.
  startDetached(state().database->saveLocalDevicesOrder(std::move(devices)));
  setReordered(true, std::nullopt);
}

void DeviceDataNotifier::saveLocalDeviceGroupsOrder(std::vector<DeviceGroup> groups) {
  startDetached(state().database->saveLocalDeviceGroupsOrder(std::move(groups)));
  setReordered(std::nullopt, true);
}

void DeviceDataNotifier::setReordered(std::optional<bool> deviceReordered,
                                      std::optional<bool> groupReordered) {
  // The shortcut needs both flags given and equal to the stored ones. With one absent, the state
  // is set even if nothing changes, and copyWith keeps the absent flag.
  if (deviceReordered && groupReordered && *deviceReordered == state().deviceReordered &&
      *groupReordered == state().groupReordered) {
    return;
  }
  setState(
      state().copyWith({.groupReordered = groupReordered, .deviceReordered = deviceReordered}));
}

QCoro::Task<void> DeviceDataNotifier::saveServerDeviceListOrder() {
  auto saving =
      state().database->saveServerDeviceListOrder(state().deviceReordered, state().groupReordered);
  // The flags drop only when the save answers true; otherwise they stay, and the next call sends
  // the order again.
  if (co_await std::move(saving)) setReordered(false, false);
}
