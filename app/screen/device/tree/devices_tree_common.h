#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "commons/device_tree_type.h"
#include "commons/utils/subscription.h"
#include "database/change_stream.h"
#include "database/device.h"
#include "database/device_group_info.h"

class DevicesTreeCommonGroup;
class NormalVarnoTextField;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
class TreeTickBox;

// The phone picker embedded in the operation dialogs: a name search and a refresh button above
// a box with the overall tick box and count (not in the renewal kind) and the groups, each
// expandable to its phones. What it ticks is DeviceTreeState's selection.
class DevicesTreeCommon : public QWidget {
  Q_OBJECT

 public:
  DevicesTreeCommon(ProviderContainer& container, DeviceTreeType type, QWidget* parent = nullptr);

  DeviceTreeType type() const { return _type; }
  NormalVarnoTextField* searchField() const { return _search; }
  // The overall tick box and its text; none in the renewal kind.
  TreeTickBox* allTickBox() const { return _allBox; }
  QString headerText() const;
  // The text shown when the search matches no phone; empty while hidden.
  QString notFoundText() const;
  std::vector<DevicesTreeCommonGroup*> groups() const;
  const QSet<QString>& expandedGroupIds() const { return _expanded; }

 private:
  void onState();
  void listenKeywordStreams();
  void showGroups(const std::vector<DeviceGroupInfo>& groups);
  void refreshHeader();
  void toggleGroup(const QString& groupId);

  ProviderContainer& _container;
  DeviceTreeType _type;
  NormalVarnoTextField* _search = nullptr;
  TreeTickBox* _allBox = nullptr;
  QLabel* _headerLabel = nullptr;
  QLabel* _notFound = nullptr;
  QWidget* _groupList = nullptr;
  QVBoxLayout* _groupLayout = nullptr;
  QSet<QString> _expanded;
  QString _keyword;  // the one the keyword streams were made with
  qint64 _total = 0;
  std::shared_ptr<const std::vector<Device>> _allDevices =
      std::make_shared<const std::vector<Device>>();
  Subscription _state;
  StreamSubscription _totals;
  StreamSubscription _all;
  StreamSubscription _groups;
};
