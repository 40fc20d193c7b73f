#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "database/device.h"
#include "database/device_group_info.h"

class DeviceRowWatch;
class DevicesItem;
class GroupTitle;
class ProviderContainer;
class QMenu;
class ReorderColumn;
class TreeTickBox;

// One group of the left list's groups page: a 32-high header with the group's box, its name
// and count and the open/close arrow (and a drag handle in the custom order, except for the
// default group), and while open one device row per phone of the group that matches the search
// (built only while in view). The groups page hands it the group's phones.
class DevicesGroupItem : public QWidget {
  Q_OBJECT

 public:
  using Devices = std::shared_ptr<const std::vector<Device>>;

  DevicesGroupItem(ProviderContainer& container, DeviceRowWatch& watch, DeviceGroupInfo info,
                   Devices devices, bool open, std::function<void(const QString&)> onToggle,
                   QWidget* parent = nullptr);

  QString groupId() const { return _info.group.id.value_or(QString()); }
  const DeviceGroupInfo& info() const { return _info; }
  // The default group (isDefault 0) cannot be renamed, removed or moved.
  bool isDefaultGroup() const { return _info.group.isDefault == 0; }
  void setInfo(DeviceGroupInfo info);
  // The group's phones that match the search, in the list's order.
  void setDevices(Devices devices);
  void setOpen(bool open);
  // The item's height: the header, and a row per phone while open.
  static int heightFor(bool open, std::size_t devices);
  bool isOpen() const { return _open; }

  TreeTickBox* tickBox() const { return _box; }
  const std::vector<Device>& devices() const { return *_devices; }
  QString title() const;
  QColor countColor() const;
  bool isShaded() const { return _shaded; }
  // The header's drag handle, none when the group cannot be dragged.
  QWidget* dragHandle() const { return _handle; }
  ReorderColumn* rowColumn() const { return _column; }
  // The rows built now (those in view), in list order.
  std::vector<DevicesItem*> rows() const;
  void tapTitle();

  // The header's right-click menu as it opens now (owned by the caller).
  QMenu* buildMenu();
  // "批量复制ID": every phone id of the group, whatever the search, on the clipboard.
  QCoro::Task<void> copyIds();

  static constexpr int headerHeight = 32;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void refreshTicks();
  void showRows();
  void dropRow(int from, int to);

  ProviderContainer& _container;
  DeviceRowWatch& _watch;
  DeviceGroupInfo _info;
  bool _open;
  bool _shaded = false;
  bool _customOrder;  // groups in the custom order: ordinary groups can be dragged
  // The phones' stream is in the groups page's custom order (its tab is the current one): only
  // then can a drop of a phone save the order shown.
  bool _customRows;
  std::function<void(const QString&)> _onToggle;
  QWidget* _header = nullptr;
  TreeTickBox* _box = nullptr;
  GroupTitle* _title = nullptr;
  QWidget* _handle = nullptr;
  ReorderColumn* _column = nullptr;
  Devices _devices;
};
