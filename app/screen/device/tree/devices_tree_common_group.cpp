/*
 * Shows one group from two sources, the stream of its phones and the selection in
 * DeviceTreeNotifier. A new phone list is stored in _devices before the rows are rebuilt and the
 * ticks recounted; a selection change only recounts, since the rows follow the selection
 * themselves. A tap on the title goes to the owner through _onToggle, and the group opens or
 * closes when setExpanded() is called in return.
 */
#include "screen/device/tree/devices_tree_common_group.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/widgets/tappable_widget.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/group_name.h"
#include "screen/device/tree/devices_item_common.h"
#include "screen/device/tree/group_title.h"
#include "screen/device/tree/tree_tick_box.h"

DevicesTreeCommonGroup::DevicesTreeCommonGroup(ProviderContainer& container, DeviceTreeType type,
                                               DeviceGroupInfo info, bool expanded,
                                               std::function<void(const QString&)> onToggle,
                                               QWidget* parent)
    : QWidget(parent),
      _container(container),
      _type(type),
      _info(std::move(info)),
      _expanded(expanded),
      _onToggle(std::move(onToggle)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _header = new QWidget(this);
  _header->setFixedHeight(headerHeight);
  _header->setAttribute(Qt::WA_StyledBackground);
  auto* headerRow = new QHBoxLayout(_header);
  headerRow->setContentsMargins(8, 0, 8, 0);
  headerRow->setSpacing(6);
  _box = new TreeTickBox(
      [this](bool tick) {
        DeviceTreeNotifier& tree = _container.read<DeviceTreeNotifier>();
        const TickSummary summary = summarizeTicks(_devices, tree.state().selectedDeviceIds());
        // Works from _devices rather than from the rows, so the box also acts on a collapsed
        // group, which has no rows.
        startDetached(tree.selectDevices(tick ? summary.unticked : _devices, tick));
      },
      _header);
  headerRow->addWidget(_box);
  _title = new GroupTitle(_header);
  connect(_title, &TappableWidget::tapped, this, [this] { _onToggle(groupId()); });
  headerRow->addWidget(_title, 1);
  column->addWidget(_header);
  _rowsArea = new QWidget(this);
  _rowsLayout = new QVBoxLayout(_rowsArea);
  _rowsLayout->setContentsMargins(rowIndent, 0, 0, 0);
  _rowsLayout->setSpacing(0);
  column->addWidget(_rowsArea);

  // Needs the title, box and header created above. _devices is still empty, so the box starts
  // unticked and the header plain.
  setInfo(_info);
  const DeviceTreeState& state = _container.read<DeviceTreeNotifier>().state();
  _devicesStream =
      state.devicesInGroup(groupId()).listen([this](const std::vector<Device>& devices) {
        _devices = devices;
        rebuildRows();
        refreshTicks();
      });
  _state = _container.read<DeviceTreeNotifier>().listen(
      [this](const DeviceTreeState&) { refreshTicks(); }, true);
}

// Taking info by value lets the constructor and setExpanded() pass _info itself, as the move then
// works on a copy.
void DevicesTreeCommonGroup::setInfo(DeviceGroupInfo info) {
  _info = std::move(info);
  _title->set(displayedGroupName(_info.group.name), _info.dvsCount.value_or(0), _expanded);
  refreshTicks();
}

// setInfo() is called with unchanged data just to redraw the title with the other arrow.
void DevicesTreeCommonGroup::setExpanded(bool expanded) {
  if (expanded == _expanded) return;
  _expanded = expanded;
  setInfo(_info);
  rebuildRows();
}

QString DevicesTreeCommonGroup::title() const { return _title->text(); }

QColor DevicesTreeCommonGroup::countColor() const { return _title->countColor(); }

// Empty while the group is collapsed, because rebuildRows() creates no rows then.
std::vector<DevicesItemCommon*> DevicesTreeCommonGroup::rows() const {
  std::vector<DevicesItemCommon*> rows;
  for (int i = 0; i < _rowsLayout->count(); ++i) {
    if (auto* row = qobject_cast<DevicesItemCommon*>(_rowsLayout->itemAt(i)->widget())) {
      rows.push_back(row);
    }
  }
  return rows;
}

void DevicesTreeCommonGroup::tapTitle() { emit _title->tapped(); }

// The box becomes available through the group's count, not through the loaded list. One ticked
// phone is enough for the highlight: with 4 phones and 3 unticked, 3 < 4 holds, while an empty
// list gives 0 < 0 and none.
void DevicesTreeCommonGroup::refreshTicks() {
  const QSet<QString> selected = _container.read<DeviceTreeNotifier>().state().selectedDeviceIds();
  const TickSummary summary = summarizeTicks(_devices, selected);
  _box->setState(summary.state, _info.dvsCount.value_or(0) > 0);
  _highlighted = summary.unticked.size() < _devices.size();
  _header->setStyleSheet(_highlighted ? QStringLiteral("background: #F4F3F8;") : QString());
}

void DevicesTreeCommonGroup::rebuildRows() {
  // takeAt() hands over the layout item but does not delete its widget, so both are deleted here.
  while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  _rowsArea->setVisible(_expanded);
  if (!_expanded) return;
  for (const Device& device : _devices) {
    _rowsLayout->addWidget(new DevicesItemCommon(_container, device, _type, _rowsArea));
  }
}
