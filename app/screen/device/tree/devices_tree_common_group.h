#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "commons/device_tree_type.h"
#include "commons/utils/subscription.h"
#include "database/change_stream.h"
#include "database/device.h"
#include "database/device_group_info.h"

class DevicesItemCommon;
class GroupTitle;
class ProviderContainer;
class QVBoxLayout;
class TreeTickBox;

// One group of the selection tree: a 32-pixel header with the group's tick box, its name and
// count and the expand arrow, and while expanded one row per phone of the group that matches
// the tree's keyword.
class DevicesTreeCommonGroup : public QWidget {
  Q_OBJECT

 public:
  DevicesTreeCommonGroup(ProviderContainer& container, DeviceTreeType type, DeviceGroupInfo info,
                         bool expanded, std::function<void(const QString&)> onToggle,
                         QWidget* parent = nullptr);

  QString groupId() const { return _info.group.id.value_or(QString()); }
  // A new count for the same group.
  void setInfo(DeviceGroupInfo info);
  void setExpanded(bool expanded);
  bool isExpanded() const { return _expanded; }

  TreeTickBox* tickBox() const { return _box; }
  // The header's text: the name up to its first "*", then " (count)".
  QString title() const;
  QColor countColor() const;
  // Whether the header is highlighted because one of its phones is ticked.
  bool isHighlighted() const { return _highlighted; }
  std::vector<DevicesItemCommon*> rows() const;
  // Taps the name, as the customer does to expand or collapse.
  void tapTitle();

  static constexpr int headerHeight = 32;
  static constexpr int rowIndent = 24;

 private:
  void refreshTicks();
  void rebuildRows();

  ProviderContainer& _container;
  DeviceTreeType _type;
  DeviceGroupInfo _info;
  bool _expanded;
  bool _highlighted = false;
  std::function<void(const QString&)> _onToggle;
  QWidget* _header = nullptr;
  TreeTickBox* _box = nullptr;
  GroupTitle* _title = nullptr;
  QWidget* _rowsArea = nullptr;
  QVBoxLayout* _rowsLayout = nullptr;
  std::vector<Device> _devices;
  StreamSubscription _devicesStream;
  Subscription _state;
};
