#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "commons/utils/completion.h"
#include "database/change_stream.h"
#include "database/device.h"
#include "database/device_group.h"
#include "database/device_group_info.h"
#include "provider/state_notifier.h"

class AppDatabase;
class ProviderContainer;

// One entry of the sort menus: field and type as the device queries take them.
struct SortItem {
  QString sortField{};
  QString sortType{};
  QString label{};
  QString icon{};
};

namespace device_data {
// The sort choices of the left list's menus, in menu order.
extern const std::vector<SortItem> devicesSortList;
}  // namespace device_data

// Fields to replace in DeviceDataState::copyWith; those left empty keep their value.
struct DeviceDataChanges {
  std::optional<int> deviceTabIndex = std::nullopt;
  std::optional<std::vector<Device>> selectedDevices = std::nullopt;
  std::optional<QString> sortField = std::nullopt;
  std::optional<QString> sortType = std::nullopt;
  std::optional<QString> groupSortField = std::nullopt;
  std::optional<QString> groupSortType = std::nullopt;
  std::optional<QString> searchKeyword = std::nullopt;
  std::optional<bool> groupReordered = std::nullopt;
  std::optional<bool> deviceReordered = std::nullopt;
  std::optional<std::map<QString, std::vector<Device>>> mapDeviceExpire = std::nullopt;
};

struct OrderedDevicesArgs {
  std::optional<qint64> count = std::nullopt;             // 1 or more limits the rows
  std::optional<QSet<QString>> deviceIds = std::nullopt;  // default: the panel list's ids
};

// The device page's data: the phones placed in the control area (the panel list), the left
// list's tab with each tab's sort, the search keyword, the unsaved-order flags and the
// expiring phones; and the queries that read the device tables in that order and filter.
struct DeviceDataState {
  ProviderContainer* container = nullptr;
  AppDatabase* database = nullptr;        // the application's one, Global::database()
  int deviceTabIndex = 0;                 // 0 all devices, 1 groups
  std::vector<Device> selectedDevices{};  // the panel list, in placing order
  QString sortField{};                    // of the all-devices tab
  QString sortType{};                     // "ASC", "DESC" or empty
  QString groupSortField{};               // of the groups tab
  QString groupSortType{};
  QString searchKeyword{};
  bool groupReordered = false;
  bool deviceReordered = false;
  std::map<QString, std::vector<Device>> mapDeviceExpire{};  // per supplier code

  DeviceDataState copyWith(DeviceDataChanges changes) const;
  QSet<QString> selectedDeviceIds() const;

  // The given phones (the panel list by default) in the display order of the active tab, with
  // the search keyword; at most `count` when it is 1 or more.
  QCoro::Task<std::vector<Device>> getOrderedDevices(OrderedDevicesArgs args = {}) const;
  // The phones of a group ("all" for every one) with the keyword, in the active tab's order,
  // again after every change of the tables.
  ChangeStream<std::vector<Device>> devicesInGroup(
      const QString& groupId, std::optional<QString> sortFieldOverride = std::nullopt) const;
  // As devicesInGroup, once, without the keyword and with the state's sort field.
  QCoro::Task<std::vector<Device>> getDevicesInGroup(const QString& groupId) const;
  // The groups with the number of their phones that match the keyword.
  ChangeStream<std::vector<DeviceGroupInfo>> deviceGroupsInfo() const;
  QCoro::Task<std::vector<DeviceGroupInfo>> getDeviceGroupInfoList(
      std::optional<QString> sortFieldOverride = std::nullopt,
      std::optional<QString> sortTypeOverride = std::nullopt) const;
};

struct SyncDevicesArgs {
  std::optional<QString> groupId = std::nullopt;
  bool withDetail = true;
  std::optional<qint64> withScheduledTaskStatus = std::nullopt;
};

// Keeps the device page's data state: syncs the tables from the server, places phones in the
// control area and takes them out (their previews through the device manager), records the
// keyword and the sorts, and writes the custom order locally and to the server.
class DeviceDataNotifier : public StateNotifier<DeviceDataState> {
 public:
  explicit DeviceDataNotifier(ProviderContainer& container);

  // Back to the initial state, except the tab.
  void init();
  // At logout and user switch: the runner's previews cleared, this state and the device
  // manager's back to their start, under a loading overlay.
  QCoro::Task<void> clean();
  // Empties the control area (sorts, keyword and flags stay).
  QCoro::Task<void> cleanCaches();
  // Replaces the tables by the server's, refreshes the panel list from them and takes out the
  // phones that vanished or changed their rights; placed phones that come back under a new name
  // are renamed in the runner's sessions too. Never fails to its caller; a sync whose session
  // ends meanwhile ends the caller's step silently (CallOfEndedSession).
  QCoro::Task<void> syncDevicesData(SyncDevicesArgs args = {});
  // Places phones in the control area (true) or takes them out (false). A phone whose placing
  // is already under way is not asked for again: the call waits for that placing instead.
  QCoro::Task<void> selectDevices(std::vector<Device> devices, bool select);
  // Places the phone if needed, or connects it again when it is placed and its preview has
  // failed, and opens its control window once its preview streams. A phone that fails to
  // connect, or does not stream within DeviceManagerNotifier::connectionWait, keeps its failed
  // tile and gets no window. Nothing opens when the control area is emptied (logout, user
  // switch) or the phone leaves it meanwhile.
  QCoro::Task<void> doubleSelectDevice(Device device);
  QCoro::Task<void> filterDevices(QString keyword);
  // Records the tab and its sort; an absent value keeps the stored one.
  void sortDeviceList(int tabIndex, std::optional<QString> sortField = std::nullopt,
                      std::optional<QString> sortType = std::nullopt);
  void saveLocalDevicesOrder(std::vector<Device> devices);
  void saveLocalDeviceGroupsOrder(std::vector<DeviceGroup> groups);
  void setReordered(std::optional<bool> deviceReordered = std::nullopt,
                    std::optional<bool> groupReordered = std::nullopt);
  QCoro::Task<void> saveServerDeviceListOrder();

  // How often the control area was emptied (logout, user switch, "清理"): work begun before an
  // emptying belongs to the session or the control area that went, and places nothing after it.
  std::uint64_t emptiedCount() const { return _emptied; }

 private:
  // The control area is being emptied: placings under way are forgotten (a later placing of
  // the same phone does not wait for one) and keep nothing when their connection data arrives.
  void forgetPlacings();

  ProviderContainer& _container;
  // A sync outlives the notifier when the session ends mid-sync; checked after each wait.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  // The placings waiting for their phones' connection data, by device id; each is completed
  // when its placing ends. Emptied with the control area.
  std::map<QString, Completion<>> _placing;
  // How often the control area was emptied; a wait that spans one opens nothing.
  std::uint64_t _emptied = 0;
};
