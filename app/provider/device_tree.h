#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "commons/device_tree_type.h"
#include "database/change_stream.h"
#include "database/device.h"
#include "database/device_group_info.h"
#include "provider/state_notifier.h"

class AppDatabase;
class ProviderContainer;

struct DeviceTreeChanges {
  std::optional<std::vector<Device>> selectedDevices = std::nullopt;
  std::optional<DeviceTreeType> deviceTreeType = std::nullopt;
  std::optional<QString> searchKeyword = std::nullopt;
};

// The selection tree of the operation dialogs: its kind, the ticked phones (independent of the
// device page's control area) and its own name filter, with the queries it reads.
struct DeviceTreeState {
  ProviderContainer* container = nullptr;
  AppDatabase* database = nullptr;  // the application's one, Global::database()
  DeviceTreeType deviceTreeType = DeviceTreeType::unset;
  std::vector<Device> selectedDevices{};  // in tick order, without repeats
  QString searchKeyword{};

  DeviceTreeState copyWith(DeviceTreeChanges changes) const;
  QSet<QString> selectedDeviceIds() const;

  // The group's phones ("all" for every one) that match the keyword, in the database's default
  // order, again after every change of the tables.
  ChangeStream<std::vector<Device>> devicesInGroup(const QString& groupId) const;
  // The groups in their default order with the number of their phones matching the keyword
  // (the stored one when none is given).
  ChangeStream<std::vector<DeviceGroupInfo>> deviceGroupsInfo(
      std::optional<QString> keyword = std::nullopt) const;
  // Every phone that matches the keyword, once.
  QCoro::Task<std::vector<Device>> getDevicesInGroup() const;
};

class DeviceTreeNotifier : public StateNotifier<DeviceTreeState> {
 public:
  explicit DeviceTreeNotifier(ProviderContainer& container);

  // Unless the kind is unchanged and no reset is asked: the kind (kept when none is given), an
  // empty selection and the empty keyword.
  void setDeviceTreeType(std::optional<DeviceTreeType> type = std::nullopt, bool reset = false);
  // Ticks the phones the tree's kind allows (in the renewal kind only those of the first ticked
  // phone's category), or unticks.
  QCoro::Task<void> selectDevices(std::vector<Device> devices, bool select);
  QCoro::Task<void> filterDevices(QString keyword);
  // Reloads every group and phone from the server into the tables.
  QCoro::Task<void> syncDevicesData();

 private:
  ProviderContainer& _container;
};
