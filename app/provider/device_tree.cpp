/*
 * Keeps the ticked devices, the tree kind and the search keyword as one state value that is
 * replaced whole. The notifier's setters build the next state with copyWith and publish it through
 * setState. Queries take the keyword from the state they are called on, so after filterDevices a
 * reader has to query again from the new state to get the new matches.
 */
#include "provider/device_tree.h"

#include "commons/global.h"
#include "database/app_database.h"
#include "provider/device_data.h"
#include "provider/device_item_status.h"
#include "provider/provider_container.h"

namespace {
DeviceListFilter filterOf(const QString& groupId, const QString& keyword) {
  DeviceListFilter filter;
  filter.groupId = groupId;
  filter.groupSortField = QString();
  filter.groupSortType = QString();
  filter.keyword = keyword;
  filter.sortField = QString();
  filter.sortType = QString();
  return filter;
}
}  // namespace

// An empty optional keeps the field, so clearing takes a present but empty value, as
// setDeviceTreeType does with an empty vector and an empty QString.
DeviceTreeState DeviceTreeState::copyWith(DeviceTreeChanges changes) const {
  DeviceTreeState next = *this;
  if (changes.selectedDevices) next.selectedDevices = std::move(*changes.selectedDevices);
  if (changes.deviceTreeType) next.deviceTreeType = *changes.deviceTreeType;
  if (changes.searchKeyword) next.searchKeyword = *changes.searchKeyword;
  return next;
}

QSet<QString> DeviceTreeState::selectedDeviceIds() const {
  QSet<QString> ids;
  for (const Device& device : selectedDevices) ids.insert(idOf(device));
  return ids;
}

ChangeStream<std::vector<Device>> DeviceTreeState::devicesInGroup(const QString& groupId) const {
  return database->watchDeviceList(filterOf(groupId, searchKeyword));
}

ChangeStream<std::vector<DeviceGroupInfo>> DeviceTreeState::deviceGroupsInfo(
    std::optional<QString> keyword) const {
  return database->watchDeviceGroupInfoList(keyword.value_or(searchKeyword), QString(), QString());
}

QCoro::Task<std::vector<Device>> DeviceTreeState::getDevicesInGroup() const {
  return database->getDeviceList(filterOf(QStringLiteral("all"), searchKeyword));
}

DeviceTreeNotifier::DeviceTreeNotifier(ProviderContainer& container)
    : StateNotifier(DeviceTreeState{.container = &container, .database = &Global::database()}),
      _container(container) {}

void DeviceTreeNotifier::setDeviceTreeType(std::optional<DeviceTreeType> type, bool reset) {
  // An absent type never equals the stored kind, so a call without arguments gets past this test
  // and clears selection and keyword, while copyWith keeps the kind.
  if (!reset && type == state().deviceTreeType) return;
  setState(state().copyWith({.selectedDevices = std::vector<Device>{},
                             .deviceTreeType = type,
                             .searchKeyword = QString()}));
}

QCoro::Task<void> DeviceTreeNotifier::selectDevices(std::vector<Device> devices, bool select) {
  if (devices.empty()) co_return;
  std::vector<Device> selection = state().selectedDevices;
  if (select) {
    const DeviceTreeType kind = state().deviceTreeType;
    QSet<QString> ids = state().selectedDeviceIds();
    for (Device& device : devices) {
      if (!device_item_status::getDeviceItemCheckableAttribute(device, kind).checkable) continue;
      // The first device accepted into an empty selection fixes the category for the rest of the
      // same call: of categories 2, 2, 5 the third is skipped.
      if (kind == DeviceTreeType::renewal && !selection.empty() &&
          device.categoryId != selection.front().categoryId) {
        continue;
      }
      if (ids.contains(idOf(device))) continue;
      // The id is recorded before the device is moved from, and it also stops a repeat later in
      // the same list.
      ids.insert(idOf(device));
      selection.push_back(std::move(device));
    }
  } else {
    QSet<QString> leaving;
    for (const Device& device : devices) leaving.insert(idOf(device));
    std::erase_if(selection, [&](const Device& device) { return leaving.contains(idOf(device)); });
  }
  // One call either only adds or only removes, so equal sizes prove that the selection is
  // unchanged and no state needs publishing.
  if (selection.size() != state().selectedDevices.size()) {
    setState(state().copyWith({.selectedDevices = std::move(selection)}));
  }
}

QCoro::Task<void> DeviceTreeNotifier::filterDevices(QString keyword) {
  if (keyword != state().searchKeyword) setState(state().copyWith({.searchKeyword = keyword}));
  co_return;
}

QCoro::Task<void> DeviceTreeNotifier::syncDevicesData() {
  auto syncing = _container.read<DeviceDataNotifier>().syncDevicesData(
      {.groupId = std::nullopt, .withDetail = true, .withScheduledTaskStatus = 0});
  co_await std::move(syncing);
}
