/*
 * Shows the device groups as items that open and close, fed by two independent streams: the phones
 * split by group, and the groups with their counts. Either may deliver first, so onDevices() and
 * onGroups() each store their part and call showGroups(), which combines whatever is there. Which
 * groups are open is kept in the page by id, because the items themselves exist only while in
 * view. A change of search, sort or tab goes through onState() to listen(), which empties the page
 * and subscribes again.
 */
#include "screen/device/list/devices_tree_group.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_popup_menu.h"
#include "provider/provider_container.h"
#include "screen/device/list/device_item.h"
#include "screen/device/list/device_list_parts.h"
#include "screen/device/list/device_row_watch.h"
#include "screen/device/list/devices_group_item.h"
#include "screen/device/list/devices_tree_expire.h"
#include "screen/device/list/reorder_column.h"
#include "screen/device/tree/tree_tick_box.h"

DevicesTreeGroup::DevicesTreeGroup(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  _watch = new DeviceRowWatch(_container, this);
  _frame = device_list::buildListPageFrame(
      this, _container,
      [this](bool tick) { device_list::placeOrTakeOut(_container, _devices->all, tick); },
      [this](int from, int to) { dropGroup(from, to); });
  _addGroup = device_list::iconButton(QStringLiteral("assets/svg/devices_add_group.svg"),
                                      QStringLiteral("新建分组"), _frame.content);
  connect(_addGroup, &QPushButton::clicked, this, [this] {
    // The dialog for a new group is reached only through the login check.
    device_list::whenLoggedIn(_container, [this] {
      startDetached(
          device_list::showDialog(&_container, QStringLiteral("groupCreateConfirmationDialog")));
    });
  });
  _frame.headerRow->addWidget(_addGroup);
  _refresh = device_list::refreshButton(_container, _frame.content);
  _frame.headerRow->addWidget(_refresh);
  _foot = std::make_unique<DevicesExpireFoot>(_container, _frame.foot, _frame.content);

  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  _keyword = state.searchKeyword;
  _sortField = state.groupSortField;
  _sortType = state.groupSortType;
  _tabIndex = state.deviceTabIndex;
  _state = _container.read<DeviceDataNotifier>().listen([this](const auto&) { onState(); });
  rebuildSortMenu();
  // Must come before refreshHeader(), which dereferences _devices: listen() puts an empty split
  // there until the first phones arrive.
  listen();
  refreshHeader();
  _foot->update();
}

// Defined where DevicesExpireFoot is complete, as the unique_ptr needs that to delete it.
DevicesTreeGroup::~DevicesTreeGroup() = default;

DevicesTreeExpire* DevicesTreeGroup::expireList() const { return _foot->panel(); }

QString DevicesTreeGroup::countText() const { return _frame.count->text(); }

bool DevicesTreeGroup::showsSaveOrder() const { return !_frame.save->isHidden(); }

QString DevicesTreeGroup::notFoundText() const {
  return _notFound != nullptr && !_notFound->isHidden() ? device_list::plainText(_notFound)
                                                        : QString();
}

std::vector<DevicesGroupItem*> DevicesTreeGroup::groups() const {
  std::vector<DevicesGroupItem*> groups;
  for (int i : _frame.column->builtRows()) {
    groups.push_back(_frame.column->rowAs<DevicesGroupItem>(i));
  }
  return groups;
}

void DevicesTreeGroup::onState() {
  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  const bool sortChanged = state.groupSortField != _sortField || state.groupSortType != _sortType;
  // The tab counts as an input too, since the order of the phones' stream follows the current
  // tab's sort. The copies are updated before listen(), and a menu is rebuilt only if the sort
  // itself changed.
  if (sortChanged || state.searchKeyword != _keyword || state.deviceTabIndex != _tabIndex) {
    _keyword = state.searchKeyword;
    _sortField = state.groupSortField;
    _sortType = state.groupSortType;
    _tabIndex = state.deviceTabIndex;
    if (sortChanged) rebuildSortMenu();
    listen();
  }
  refreshHeader();
  _foot->update();
}

void DevicesTreeGroup::listen() {
  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  // New queries: the group items are made anew with them.
  _frame.column->setRows({}, false);
  // Cleared only after the column has been emptied, because the row callbacks index into _groups
  // by position.
  _groups.clear();
  // An empty split rather than null, so devicesOf() and the header can read it while the query is
  // running.
  _devices = std::make_shared<const DevicesByGroup>();
  // Split by group on the worker: the page takes the list as it comes.
  _allStream = state.devicesInGroup(QStringLiteral("all"))
                   .then<DevicesByGroup>(&DevicesByGroup::split)
                   .listenShared([this](const std::shared_ptr<const DevicesByGroup>& devices) {
                     onDevices(devices);
                   });
  _groupStream = state.deviceGroupsInfo().listen(
      [this](const std::vector<DeviceGroupInfo>& groups) { onGroups(groups); });
}

// If the phones arrive before the groups there are no rows to fill yet. They are kept, and
// onGroups() shows them later.
void DevicesTreeGroup::onDevices(std::shared_ptr<const DevicesByGroup> devices) {
  _devices = std::move(devices);
  showGroups();
  refreshHeader();
}

void DevicesTreeGroup::onGroups(const std::vector<DeviceGroupInfo>& groups) {
  qint64 total = 0;
  // Whether the search failed is decided from the groups' own counts, without waiting for the
  // phones. A missing count adds 0, so counts of 3, none and 2 make 5.
  for (const DeviceGroupInfo& group : groups) total += group.dvsCount.value_or(0);
  const bool notFound = !_keyword.isEmpty() && total == 0;
  _frame.content->setVisible(!notFound);
  if (_notFound != nullptr) {
    // Hidden first, as the deletion waits for the event loop and the old message would otherwise
    // stay visible until then.
    _notFound->hide();
    _notFound->deleteLater();
    _notFound = nullptr;
  }
  if (notFound) {
    _notFound =
        device_list::notFoundLabel(_keyword, QStringLiteral("您可修改或缩短搜索词重新搜索"), this);
    _frame.layout->addWidget(_notFound, 1);
  }
  // The stream passes its list by reference, so the page keeps a copy for the row callbacks to
  // read later.
  _groups = groups;
  showGroups();
  refreshHeader();
}

// Never gives null for a group the split does not hold: such a group gets one shared empty list.
// For the others the pointer is handed out, not a copy of the phones.
std::shared_ptr<const std::vector<Device>> DevicesTreeGroup::devicesOf(
    const QString& groupId) const {
  static const auto none = std::make_shared<const std::vector<Device>>();
  return _devices->byGroup.value(groupId, none);
}

void DevicesTreeGroup::showGroups() {
  // Items are built as they come into view; a built item stays while its group is listed.
  ReorderColumn::Rows rows;
  rows.count = int(_groups.size());
  rows.key = [this](int i) { return _groups[std::size_t(i)].group.id.value_or(QString()); };
  // The height comes from the data and not from an item, since groups out of view have none. It
  // must match what the item shows, so both use the same open set and the same phones.
  rows.height = [this](int i) {
    const QString id = _groups[std::size_t(i)].group.id.value_or(QString());
    return DevicesGroupItem::heightFor(_open.contains(id), devicesOf(id)->size());
  };
  rows.build = [this](int i) -> ReorderColumn::Entry {
    const DeviceGroupInfo& info = _groups[std::size_t(i)];
    const QString id = info.group.id.value_or(QString());
    auto* item = new DevicesGroupItem(_container, *_watch, info, devicesOf(id), _open.contains(id),
                                      [this](const QString& toggled) { toggle(toggled); });
    // The handle is passed along with the item when it is built, and it is null for a group that
    // cannot be dragged.
    return {item, item->dragHandle()};
  };
  // Besides answering whether the item can stay, this brings it up to date. A changed default flag
  // forces a new item, because the drag handle was settled when the old one was built.
  rows.reuse = [this](int i, const ReorderColumn::Entry& built) {
    auto* item = qobject_cast<DevicesGroupItem*>(built.row);
    const DeviceGroupInfo& info = _groups[std::size_t(i)];
    if (item == nullptr || item->isDefaultGroup() != (info.group.isDefault == 0)) return false;
    // The info goes first: groupId() reads it, and the next two lines look up phones and open
    // state by that id.
    item->setInfo(info);
    item->setDevices(devicesOf(item->groupId()));
    item->setOpen(_open.contains(item->groupId()));
    return true;
  };
  _frame.column->setRows(std::move(rows));
}

void DevicesTreeGroup::refreshHeader() {
  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  _frame.box->setState(tickStateOf(_devices->all, state.selectedDeviceIds()));
  qint64 total = 0;
  // The number is the sum of the groups' counts, while the box state above comes from the phones,
  // so the two may briefly differ while one stream is still on its way.
  for (const DeviceGroupInfo& group : _groups) total += group.dvsCount.value_or(0);
  _frame.count->setText(QStringLiteral("全选(%1)").arg(total));
  _frame.save->setVisible(state.groupReordered || state.deviceReordered);
}

void DevicesTreeGroup::rebuildSortMenu() {
  if (_menu != nullptr) {
    _menu->hide();
    _menu->deleteLater();
  }
  ProviderContainer* container = &_container;
  // Offers the whole sort list, group orders included, and passes 1 as the tab so that the choice
  // is stored for this page and not for the one with all phones.
  _menu = device_list::sortMenu(
      device_data::devicesSortList, _sortField, _sortType,
      [container](const SortItem& choice) {
        container->read<DeviceDataNotifier>().sortDeviceList(1, choice.sortField, choice.sortType);
      },
      this);
  _frame.headerRow->addWidget(_menu);
}

void DevicesTreeGroup::toggle(const QString& groupId) {
  // remove() tells whether the id was there: an open group is closed by it, and a closed one falls
  // through to insert(). showGroups() then passes the new state to the built items and recomputes
  // the heights.
  if (!_open.remove(groupId)) _open.insert(groupId);
  showGroups();
}

void DevicesTreeGroup::dropGroup(int from, int to) {
  // The drop position is first turned into a row index, and both ends are checked before _groups
  // is indexed with them.
  const int target = device_list::dropTarget(from, to);
  if (from < 0 || from >= int(_groups.size()) || target < 0 || target >= int(_groups.size())) {
    return;
  }
  // A drop that resolves to the default group's row is ignored, so no other group takes its place.
  if (_groups[std::size_t(target)].group.isDefault == 0) return;
  std::vector<DeviceGroup> order;
  // The move is made on a copy and reduced to the plain groups, without their counts, for saving.
  // _groups itself is left unchanged here.
  for (const DeviceGroupInfo& info : device_list::moveForDrop(_groups, from, to)) {
    order.push_back(info.group);
  }
  _container.read<DeviceDataNotifier>().saveLocalDeviceGroupsOrder(std::move(order));
}
