/*
 * Shows one device group as a header with tick box and title above a column of its phones' rows.
 * The item never opens itself on a tap: it reports the group id to its owner, and setOpen() then
 * updates title and rows. New group info, new devices and changes from the shared watch all end in
 * refreshTicks(), which derives the box and the header's shading afresh. Drops and ticks go to the
 * device notifier and leave the item's own list untouched.
 */
#include "screen/device/list/devices_group_item.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "provider/device_data.h"
#include "provider/provider_container.h"
#include "screen/device/group_name.h"
#include "screen/device/list/device_item.h"
#include "screen/device/list/device_list_parts.h"
#include "screen/device/list/device_row_watch.h"
#include "screen/device/list/reorder_column.h"
#include "screen/device/tree/group_title.h"
#include "screen/device/tree/tree_tick_box.h"

namespace {

// The menu action may fire after the item was deleted, so the guarded pointer is tested before the
// first use.
QCoro::Task<void> copyGroupIds(QPointer<DevicesGroupItem> item) {
  if (item) {
    auto copying = item->copyIds();
    co_await std::move(copying);
  }
}

}  // namespace

// _customRows is computed from _customOrder, so that member has to be declared first. Both are
// read once here, and the methods below rely on them without looking at the sort settings again.
DevicesGroupItem::DevicesGroupItem(ProviderContainer& container, DeviceRowWatch& watch,
                                   DeviceGroupInfo info, Devices devices, bool open,
                                   std::function<void(const QString&)> onToggle, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _watch(watch),
      _info(std::move(info)),
      _open(open),
      _customOrder(container.read<DeviceDataNotifier>().state().groupSortField ==
                   QStringLiteral("sort")),
      _customRows(_customOrder && container.read<DeviceDataNotifier>().state().deviceTabIndex == 1),
      _onToggle(std::move(onToggle)),
      _devices(std::move(devices)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _header = new QWidget(this);
  _header->setFixedHeight(headerHeight);
  // Makes the plain widget paint the background that refreshTicks() sets through the style sheet.
  _header->setAttribute(Qt::WA_StyledBackground);
  auto* headerRow = new QHBoxLayout(_header);
  headerRow->setContentsMargins(10, 0, 10, 0);
  headerRow->setSpacing(6);
  // The list is looked up at the click, so the box acts on the latest devices, and on a closed
  // group as well.
  _box = new TreeTickBox(
      [this](bool tick) { device_list::placeOrTakeOut(_container, *_devices, tick); }, _header);
  headerRow->addWidget(_box);
  _title = new GroupTitle(_header);
  connect(_title, &TappableWidget::tapped, this, [this] { _onToggle(groupId()); });
  headerRow->addWidget(_title, 1);
  // Only a group the user can move gets a handle; the default group has none, nor has any group
  // under another sort order.
  if (!isDefaultGroup() && _customOrder) {
    auto* handle = new QLabel(_header);
    QPixmap pixmap = QPixmap::fromImage(
        assets::render(QStringLiteral("assets/svg/devices_drag.svg"), QSize(16, 16), 2.0));
    pixmap.setDevicePixelRatio(2.0);
    handle->setPixmap(pixmap);
    handle->setCursor(Qt::OpenHandCursor);
    headerRow->addWidget(handle);
    _handle = handle;
  }
  column->addWidget(_header);
  _column = new ReorderColumn([this](int from, int to) { dropRow(from, to); }, this);
  column->addWidget(_column);

  // Needs box, title and header in place, because setInfo() goes on to refreshTicks().
  setInfo(_info);
  showRows();
  connect(&_watch, &DeviceRowWatch::placedChanged, this, &DevicesGroupItem::refreshTicks);
}

void DevicesGroupItem::setInfo(DeviceGroupInfo info) {
  _info = std::move(info);
  _title->set(displayedGroupName(_info.group.name), _info.dvsCount.value_or(0), _open);
  refreshTicks();
}

void DevicesGroupItem::setDevices(Devices devices) {
  // Compares the handles and not the phones: the same shared list is skipped, while an equal list
  // made anew goes through showRows(), where unchanged rows can still be reused.
  if (devices == _devices) return;
  _devices = std::move(devices);
  showRows();
  refreshTicks();
}

// For three phones this gives headerHeight + 3 * 42 = headerHeight + 126 when open, and
// headerHeight alone when closed.
int DevicesGroupItem::heightFor(bool open, std::size_t devices) {
  return headerHeight + (open ? DevicesItem::rowHeight * int(devices) : 0);
}

void DevicesGroupItem::setOpen(bool open) {
  if (open == _open) return;
  _open = open;
  // Passing the present info again redraws the title with the new open state.
  setInfo(_info);
  showRows();
}

QString DevicesGroupItem::title() const { return _title->text(); }

QColor DevicesGroupItem::countColor() const { return _title->countColor(); }

// Holds just the rows the column has built, so the result can be shorter than the device list.
std::vector<DevicesItem*> DevicesGroupItem::rows() const {
  std::vector<DevicesItem*> rows;
  for (int i : _column->builtRows()) rows.push_back(_column->rowAs<DevicesItem>(i));
  return rows;
}

void DevicesGroupItem::tapTitle() { emit _title->tapped(); }

void DevicesGroupItem::refreshTicks() {
  const TickState state = tickStateOf(*_devices, _watch.placed());
  // The state comes from the device list but the flag from the group's own count, which is why
  // setInfo() and setDevices() both refresh.
  _box->setState(state, _info.dvsCount.value_or(0) >= 1);
  const bool shaded = state != TickState::none;
  // Setting a style sheet makes Qt restyle the header and its children, so it is skipped while the
  // shading stays the same. The null test lets the first call through regardless.
  if (shaded == _shaded && !_header->styleSheet().isNull()) return;
  _shaded = shaded;
  _header->setStyleSheet(_shaded ? QStringLiteral("background: #F4F3F8;") : QStringLiteral(""));
}

void DevicesGroupItem::showRows() {
  ReorderColumn::Rows rows;
  if (_open) {
    // The callbacks hold their own handle on the list, so their indices stay valid after
    // setDevices() replaces _devices.
    const Devices devices = _devices;
    rows.count = int(devices->size());
    rows.key = [devices](int i) { return (*devices)[std::size_t(i)].id.value_or(QString()); };
    rows.height = [](int) { return DevicesItem::rowHeight; };
    rows.build = [this, devices](int i) {
      return ReorderColumn::handled(new DevicesItem(_container, (*devices)[std::size_t(i)], _watch),
                                    _customRows);
    };
    rows.reuse = [devices](int i, const ReorderColumn::Entry& built) {
      // With a drag handle the built row is a wrapper, so the item is searched for inside it.
      // Comparing the whole device, not just the id, gives a phone whose data changed a new row.
      auto* item = qobject_cast<DevicesItem*>(built.row);
      if (item == nullptr) item = built.row->findChild<DevicesItem*>();
      return item != nullptr && item->device() == (*devices)[std::size_t(i)];
    };
  }
  _column->setRows(std::move(rows));
  _column->setVisible(_open);
}

void DevicesGroupItem::dropRow(int from, int to) {
  // Under any other sort order a drop has no meaning and is ignored. Otherwise a copy is
  // reordered: A B C with 0 dropped at 2 is saved as B A C.
  if (!_customRows) return;
  _container.read<DeviceDataNotifier>().saveLocalDevicesOrder(
      device_list::moveForDrop(*_devices, from, to));
}

QMenu* DevicesGroupItem::buildMenu() {
  // Has no parent and deletes itself on closing, so a caller that never shows it must delete it.
  auto* menu = new QMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The dialogs get copies of the container pointer and the info, so they do not depend on this
  // item still existing; only copying the ids needs the item itself.
  ProviderContainer* container = &_container;
  const DeviceGroupInfo info = _info;
  if (!isDefaultGroup()) {
    menu->addAction(QStringLiteral("删除分组"), [container, info] {
      startDetached(device_list::showDialog(container,
                                            QStringLiteral("groupRemoveConfirmationDialog"), info));
    });
    menu->addAction(QStringLiteral("修改分组名称"), [container, info] {
      startDetached(device_list::showDialog(container,
                                            QStringLiteral("groupRenameConfirmationDialog"), info));
    });
  }
  QPointer<DevicesGroupItem> self(this);
  menu->addAction(QStringLiteral("批量复制ID"), [self] { startDetached(copyGroupIds(self)); });
  return menu;
}

QCoro::Task<void> DevicesGroupItem::copyIds() {
  if (_info.dvsCount.value_or(0) == 0) {
    auto notice = VarnoDialog::showNotify(QStringLiteral("当前组无设备"), NotifyKind::alert);
    co_await std::move(notice);
    co_return;
  }
  // All that is needed from the item is read before this await. Afterwards only locals are used,
  // and it must stay so, since the item may be gone by then.
  auto reading = _container.read<DeviceDataNotifier>().state().getDevicesInGroup(groupId());
  const std::vector<Device> devices = co_await std::move(reading);
  QStringList ids;
  for (const Device& device : devices) ids << device.id.value_or(QString());
  // Ids 7 and 9 become "7 9"; a phone without an id still takes an empty place.
  QApplication::clipboard()->setText(ids.join(QLatin1Char(' ')));
  auto notice = VarnoDialog::showNotify(QStringLiteral("已复制%1台云手机ID").arg(devices.size()),
                                        NotifyKind::success);
  co_await std::move(notice);
}

// A child gets no move event when its parent moves, so the column has to be told from here.
void DevicesGroupItem::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (_open) _column->layoutRows();  // other rows of the group are in view now
}

void DevicesGroupItem::contextMenuEvent(QContextMenuEvent* event) {
  // Outside the header the base class ignores the event, which passes it on to the parent widget.
  if (!_header->geometry().contains(event->pos())) {
    QWidget::contextMenuEvent(event);
    return;
  }
  event->accept();
  buildMenu()->popup(event->globalPos());
}
