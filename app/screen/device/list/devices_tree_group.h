#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>
#include <memory>
#include <vector>

#include "commons/utils/subscription.h"
#include "database/change_stream.h"
#include "database/device.h"
#include "database/device_group_info.h"
#include "provider/device_data.h"
#include "screen/device/list/device_list_parts.h"
#include "screen/device/list/devices_by_group.h"

class DeviceRowWatch;
class DevicesGroupItem;
class DevicesExpireFoot;
class DevicesTreeExpire;
class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ReorderColumn;
class TreeTickBox;
class VarnoPopupMenu;

// The left list's "分组" page: the groups with the number of their phones matching the search,
// each opening to its phones; the box for every phone, the count, group creation, refresh and
// the sort menu in the header; dragging groups and phones in the custom order; the expiring
// phones' warning at the foot. Only the groups and rows in view exist as widgets; the groups'
// phones come from the page's one list of every matching phone, split by group.
class DevicesTreeGroup : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesTreeGroup(ProviderContainer& container, QWidget* parent = nullptr);
  ~DevicesTreeGroup() override;

  TreeTickBox* tickBox() const { return _frame.box; }
  QString countText() const;
  bool showsSaveOrder() const;
  QString notFoundText() const;
  // The group items built now (those in view), in list order.
  std::vector<DevicesGroupItem*> groups() const;
  const QSet<QString>& openGroupIds() const { return _open; }
  ReorderColumn* groupColumn() const { return _frame.column; }
  VarnoPopupMenu* sortMenu() const { return _menu; }
  QPushButton* addGroupButton() const { return _addGroup; }
  QPushButton* refreshButton() const { return _refresh; }
  DevicesTreeExpire* expireList() const;

  // A group dropped from place `from` at slot `to`; ignored when it would take the default
  // group's place.
  void dropGroup(int from, int to);

 private:
  void onState();
  void listen();
  void onGroups(const std::vector<DeviceGroupInfo>& groups);
  void onDevices(std::shared_ptr<const DevicesByGroup> devices);
  void showGroups();
  std::shared_ptr<const std::vector<Device>> devicesOf(const QString& groupId) const;
  void refreshHeader();
  void rebuildSortMenu();
  void toggle(const QString& groupId);

  ProviderContainer& _container;
  QSet<QString> _open;
  std::vector<DeviceGroupInfo> _groups;
  // The matching phones, and by group id, as the stream made them.
  std::shared_ptr<const DevicesByGroup> _devices = std::make_shared<const DevicesByGroup>();
  QString _keyword, _sortField, _sortType;
  int _tabIndex = 1;  // the state's tab the queries were made under

  device_list::ListPageFrame _frame;  // the page's parts, built once
  DeviceRowWatch* _watch = nullptr;
  QPushButton* _addGroup = nullptr;
  QPushButton* _refresh = nullptr;
  VarnoPopupMenu* _menu = nullptr;
  std::unique_ptr<DevicesExpireFoot> _foot;
  QLabel* _notFound = nullptr;
  StreamSubscription _allStream;
  StreamSubscription _groupStream;
  Subscription _state;
};
