/*
 * Shows the phones of the "all" query as one lazily built list, with a header and foot that follow
 * the shared device state. Control starts in onState(): a change of search, sort or tab makes
 * listen() ask for a new stream, and the list it delivers goes through showDevices() to the row
 * column. Ticks, sort choices and drops go back to the notifier or its helpers, not straight into
 * the rows. The member copies of the query's inputs must be updated before listen() and
 * showDevices() run, since both read them.
 */
#include "screen/device/list/devices_tree_all.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_popup_menu.h"
#include "provider/provider_container.h"
#include "screen/device/list/device_item.h"
#include "screen/device/list/device_list_parts.h"
#include "screen/device/list/device_row_watch.h"
#include "screen/device/list/devices_tree_expire.h"
#include "screen/device/list/reorder_column.h"
#include "screen/device/tree/tree_tick_box.h"

namespace {

// The canvas size of the stored resolution "preset,width,height" (preset 0 to 4); none for
// anything else.
std::optional<std::pair<std::int64_t, std::int64_t>> canvasSizeOf(const QString& resolution) {
  const QStringList parts = resolution.split(QLatin1Char(','));
  if (parts.size() < 3) return std::nullopt;
  bool ok = false;
  const int preset = parts[0].trimmed().toInt(&ok);
  if (!ok || preset < 0 || preset > 4) return std::nullopt;
  return std::pair{parts[1].trimmed().toLongLong(), parts[2].trimmed().toLongLong()};
}

// Both sizes are taken by value, so the coroutine keeps its own copies after the constructor that
// started it has gone on.
QCoro::Task<void> sendCanvasSize(std::int64_t width, std::int64_t height) {
  auto sending = WindowsManagerChannel::initialize().setInitCanvasSize(width, height);
  co_await std::move(sending);
}

}  // namespace

DevicesTreeAll::DevicesTreeAll(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  // The choices are gathered once, before rebuildSortMenu() first needs them.
  for (const SortItem& item : device_data::devicesSortList) {
    if (item.sortField != QStringLiteral("grpName")) _choices.push_back(item);
  }
  const SettingValue stored = Global::getPersistentData(QStringLiteral("resolution"));
  if (const QString* resolution = stored.get<QString>()) {
    if (const auto size = canvasSizeOf(*resolution)) {
      startDetached(sendCanvasSize(size->first, size->second));
    }
  }

  _watch = new DeviceRowWatch(_container, this);
  _frame = device_list::buildListPageFrame(
      this, _container,
      [this](bool tick) { device_list::placeOrTakeOut(_container, *_devices, tick); },
      [this](int from, int to) { dropRow(from, to); });
  _refresh = device_list::refreshButton(_container, _frame.content);
  _frame.headerRow->addWidget(_refresh);
  _foot = std::make_unique<DevicesExpireFoot>(_container, _frame.foot, _frame.content);

  _state = _container.read<DeviceDataNotifier>().listen([this](const auto&) { onState(); });
  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  _keyword = state.searchKeyword;
  _sortField = state.sortField;
  _sortType = state.sortType;
  _tabIndex = state.deviceTabIndex;
  rebuildSortMenu();
  listen();
  refreshHeader();
  _foot->update();
  showDevices();
}

// Defined here, where DevicesExpireFoot is a complete type. The header only declares it, and the
// unique_ptr could not delete it there.
DevicesTreeAll::~DevicesTreeAll() = default;

DevicesTreeExpire* DevicesTreeAll::expireList() const { return _foot->panel(); }

QString DevicesTreeAll::countText() const { return _frame.count->text(); }

bool DevicesTreeAll::showsSaveOrder() const { return !_frame.save->isHidden(); }

// Tests isHidden(), the label's own flag, so the answer does not depend on whether the page itself
// is on screen.
QString DevicesTreeAll::notFoundText() const {
  return _notFound != nullptr && !_notFound->isHidden() ? device_list::plainText(_notFound)
                                                        : QString();
}

std::vector<DevicesItem*> DevicesTreeAll::rows() const {
  std::vector<DevicesItem*> rows;
  for (int i : _frame.column->builtRows()) rows.push_back(_frame.column->rowAs<DevicesItem>(i));
  return rows;
}

// Runs on every device state change, including ones that leave the query alone. Those refresh just
// the header and foot, which depend on the selection, the reorder flags and the expiry map, and
// the stream and its rows stay.
void DevicesTreeAll::onState() {
  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  const bool sortChanged = state.sortField != _sortField || state.sortType != _sortType;
  if (sortChanged || state.searchKeyword != _keyword || state.deviceTabIndex != _tabIndex) {
    _keyword = state.searchKeyword;
    _sortField = state.sortField;
    _sortType = state.sortType;
    _tabIndex = state.deviceTabIndex;
    if (sortChanged) rebuildSortMenu();
    listen();
  }
  refreshHeader();
  _foot->update();
}

void DevicesTreeAll::listen() {
  // The stream sorts by the current tab's choice: only under this page's own tab in the custom
  // order are its rows the order that a drop renumbers.
  const bool custom = _tabIndex == 0 && _sortField == QStringLiteral("sort");
  _stream = _container.read<DeviceDataNotifier>()
                .state()
                .devicesInGroup(QStringLiteral("all"))
                .listenShared([this, custom](const DeviceList& devices) {
                  // The flag is captured with the query and stored together with its list. Until
                  // the new list arrives, the old rows keep the old flag, so a drop is judged by
                  // the order on screen and not by the one just chosen.
                  _devices = devices;  // the stream's own list, shared, not copied
                  _customRows = custom;
                  showDevices();
                  refreshHeader();
                });
}

void DevicesTreeAll::showDevices() {
  // An empty list without a keyword is no failed search: the header stays and simply counts 0.
  const bool notFound = !_keyword.isEmpty() && _devices->empty();
  _frame.content->setVisible(!notFound);
  if (notFound) {
    // The message contains the keyword, so a fresh label is made for each failed search. One that
    // is merely hidden stays until the next.
    if (_notFound != nullptr) _notFound->deleteLater();
    _notFound = device_list::notFoundLabel(_keyword,
                                           QStringLiteral("您可修改或者缩短搜索词重新搜索"), this);
    _frame.layout->addWidget(_notFound, 1);
  } else if (_notFound != nullptr) {
    _notFound->hide();
  }
  // Rows are built as they come into view; a built row stays while its phone is unchanged.
  const bool handled = _customRows;
  ReorderColumn::Rows rows;
  // The callbacks read _devices through this when they are called, so the count set here must
  // belong to the same list. A new list therefore has to come with a new setRows().
  rows.count = int(_devices->size());
  rows.key = [this](int i) { return (*_devices)[std::size_t(i)].id.value_or(QString()); };
  rows.height = [](int) { return DevicesItem::rowHeight; };
  rows.build = [this, handled](int i) {
    return ReorderColumn::handled(new DevicesItem(_container, (*_devices)[std::size_t(i)], *_watch),
                                  handled);
  };
  rows.reuse = [this](int i, const ReorderColumn::Entry& built) {
    auto* item = qobject_cast<DevicesItem*>(built.row);
    // A row with a drag handle may be a wrapper around the item, so the item is then looked for
    // among its children.
    if (item == nullptr) item = built.row->findChild<DevicesItem*>();
    return item != nullptr && item->device() == (*_devices)[std::size_t(i)];
  };
  // When handles appear or disappear, the second argument is false and the built rows are not
  // kept, because the reuse test compares phones and would not notice the handle.
  _frame.column->setRows(std::move(rows), handled == _rowsHandled);
  _rowsHandled = handled;
}

void DevicesTreeAll::refreshHeader() {
  const DeviceDataState& state = _container.read<DeviceDataNotifier>().state();
  _frame.box->setState(tickStateOf(*_devices, state.selectedDeviceIds()));
  _frame.count->setText(QStringLiteral("全部云手机(%1)").arg(_devices->size()));
  _frame.save->setVisible(state.groupReordered || state.deviceReordered);
}

// The old menu is hidden at once but deleted only when control is back in the event loop, so this
// works even if a choice in that very menu led here.
void DevicesTreeAll::rebuildSortMenu() {
  if (_menu != nullptr) {
    _menu->hide();
    _menu->deleteLater();
  }
  ProviderContainer* container = &_container;
  _menu = device_list::sortMenu(
      _choices, _sortField, _sortType,
      [container](const SortItem& choice) {
        container->read<DeviceDataNotifier>().sortDeviceList(0, choice.sortField, choice.sortType);
      },
      this);
  _frame.headerRow->addWidget(_menu);
}

// The rows are not moved here: the reordered copy goes to the notifier, and _devices stays as the
// stream delivered it.
void DevicesTreeAll::dropRow(int from, int to) {
  if (!_customRows) return;
  _container.read<DeviceDataNotifier>().saveLocalDevicesOrder(
      device_list::moveForDrop(*_devices, from, to));
}
