/*
 * Shows one device as a row of the list and turns clicks on it into selecting, opening or a
 * context menu. The badge attribute, computed once at construction, decides whether the row can be
 * ticked or opened. Live state arrives either through a shared DeviceRowWatch or through the row's
 * own provider listeners, and both routes end in refresh and placeBadge. A single click is handed
 * to PendingRowClicks, which delays it, and a double click cancels it there and opens the device.
 * The tick only mirrors the selection kept outside the row.
 */
#include "screen/device/list/device_item.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

#include "commons/cloud_phone_state.h"
#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/utils/assets.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_menu_widget_builder.h"
#include "provider/device_data.h"
#include "provider/device_dialog_args.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/device/device_group_move.h"
#include "screen/device/device_time_left.h"
#include "screen/device/fitted_name_label.h"
#include "screen/device/list/device_list_parts.h"
#include "screen/device/list/device_row_watch.h"
#include "screen/device/list/pending_row_clicks.h"
#include "screen/device/tree/tree_tick_box.h"

using namespace std::chrono_literals;

namespace {

const QString phonePicture = QStringLiteral("assets/svg/ic_phone.svg");

// The badge: its icon (10 high) when it has one, then its text in its colour (10 px).
QWidget* badgeWidget(const DeviceItemCheckableAttribute& badge, QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* row = new QHBoxLayout(widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  if (!badge.icon.value_or(QString()).trimmed().isEmpty()) {
    auto* icon = new QLabel(widget);
    // The factor 2.0 goes to the renderer and again to the pixmap, so that 20 by 20 pixels are
    // laid out as 10 by 10 and stay sharp on dense screens.
    QPixmap pixmap = QPixmap::fromImage(assets::render(*badge.icon, QSize(10, 10), 2.0));
    pixmap.setDevicePixelRatio(2.0);
    icon->setPixmap(pixmap);
    row->addWidget(icon);
  }
  auto* text = new QLabel(badge.label.value_or(QString()), widget);
  text->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;")
                          .arg(badge.color.value_or(QColor::fromRgba(0xFF999999)).name()));
  row->addWidget(text);
  row->addStretch();
  return widget;
}

}  // namespace

// Passing no watch makes the shared constructor subscribe this row to the providers directly.
DevicesItem::DevicesItem(ProviderContainer& container, Device device, QWidget* parent)
    : DevicesItem(container, std::move(device), nullptr, parent) {}

DevicesItem::DevicesItem(ProviderContainer& container, Device device, DeviceRowWatch& watch,
                         QWidget* parent)
    : DevicesItem(container, std::move(device), &watch, parent) {}

// The badge is computed from _device, and members are initialised in the order of their
// declaration, so _device has to be declared ahead of _badge.
DevicesItem::DevicesItem(ProviderContainer& container, Device device, DeviceRowWatch* watch,
                         QWidget* parent)
    : QWidget(parent),
      _container(container),
      _watch(watch),
      _device(std::move(device)),
      _badge(device_item_status::getDeviceItemCheckableAttribute(_device)) {
  setFixedHeight(rowHeight);
  setCursor(_badge.checkable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(6);
  // The value offered by the box is ignored: toggle works from _ticked, which follows the
  // selection kept outside.
  _box = new TreeTickBox([this](bool) { toggle(); }, this);
  row->addWidget(_box);
  // A phone without a picture of its own, or whose picture cannot be loaded, shows a phone.
  auto* picture = new NetworkImage(phonePicture, QSize(16, 16), this);
  picture->setObjectName(QStringLiteral("DevicePicture"));
  picture->setUrl(_device.icon.value_or(QString()));
  row->addWidget(picture);

  _nameColumn = new QWidget(this);
  auto* nameColumn = new QVBoxLayout(_nameColumn);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(0);
  const QString name = _device.name.value_or(QString());
  nameColumn->addStretch();
  nameColumn->addWidget(
      new FittedNameLabel(name.isEmpty() ? QStringLiteral("未命名设备") : name, _nameColumn));
  // The badge is built twice, once under the name and once beside it, so a change of width only
  // has to switch visibility. Without a label both pointers stay unset.
  const bool hasBadge = !_badge.label.value_or(QString()).trimmed().isEmpty();
  if (hasBadge) {
    _badgeUnder = badgeWidget(_badge, _nameColumn);
    nameColumn->addWidget(_badgeUnder);
  }
  nameColumn->addStretch();
  row->addWidget(_nameColumn, 1);
  if (hasBadge) {
    _badgeBeside = badgeWidget(_badge, this);
    row->addWidget(_badgeBeside);
  }
  _timeLeft = new QLabel(this);
  _timeLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (const auto left = deviceTimeLeft(_device)) {
    _timeLeft->setText(left->text);
    _timeLeft->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;")
            .arg(left->urgent ? QStringLiteral("#F53F3F") : QStringLiteral("#999999")));
  }
  row->addWidget(_timeLeft);
  row->addSpacing(8);  // the connection dot

  if (_watch != nullptr) {
    // Qt drops these connections when the row is destroyed, so a watch may outlive its rows.
    connect(_watch, &DeviceRowWatch::changed, this, &DevicesItem::refresh);
    connect(_watch, &DeviceRowWatch::widthChanged, this, &DevicesItem::placeBadge);
    placeBadge(_watch->widthStatus());
  } else {
    // The closures capture this, so the returned handles are kept as members to tie the listening
    // to the row's lifetime.
    _data = _container.read<DeviceDataNotifier>().listen([this](const auto&) { refresh(); });
    _manager = _container.read<DeviceManagerNotifier>().listen([this](const auto&) { refresh(); });
    _user = _container.read<UserDataNotifier>().listen(
        [this](const UserDataState& state) { placeBadge(state.deviceListWidthStatus); });
    placeBadge(_container.read<UserDataNotifier>().state().deviceListWidthStatus);
  }
  // Fills in the tick and the dot at once, without waiting for the first change.
  refresh();
}

QString DevicesItem::timeLeftText() const { return _timeLeft->text(); }

// The colour is recovered by looking for the urgent red in the style sheet, so that value must
// stay the same here and in the constructor. A row without a time left has no style sheet and
// reports the grey.
QColor DevicesItem::timeLeftColor() const {
  return _timeLeft->styleSheet().contains(QStringLiteral("#F53F3F")) ? QColor::fromRgba(0xFFF53F3F)
                                                                     : QColor::fromRgba(0xFF999999);
}

void DevicesItem::refresh() {
  const QString id = idOf(_device);
  _ticked = _watch != nullptr
                ? _watch->isPlaced(id)
                : _container.read<DeviceDataNotifier>().state().selectedDeviceIds().contains(id);
  _box->setState(_ticked ? TickState::all : TickState::none, _badge.checkable);
  const DeviceManagerState& manager = _container.read<DeviceManagerNotifier>().state();
  const QColor dot = manager.connectionState(id).color();
  // Only a new dot repaints the row (the box repaints itself when its state changes).
  if (dot == _dotColor) return;
  _dotColor = dot;
  // The strip of 16 pixels at the right edge covers the dot, which paintEvent draws from width -
  // 14 to width - 10.
  update(QRect(width() - 16, 0, 16, height()));
}

void DevicesItem::placeBadge(int widthStatus) {
  // Both badge widgets are made together, so this one check covers both. A status of 0 then shows
  // the lower badge, 1 the one beside the name, and -1 hides both.
  if (_badgeUnder == nullptr) return;
  _badgePlace = widthStatus == 0  ? BadgePlace::under
                : widthStatus > 0 ? BadgePlace::beside
                                  : BadgePlace::none;
  _badgeUnder->setVisible(_badgePlace == BadgePlace::under);
  _badgeBeside->setVisible(_badgePlace == BadgePlace::beside);
}

void DevicesItem::toggle() {
  if (!_badge.checkable) return;
  // Asks for the opposite of the present tick, so a ticked device is passed false. _ticked itself
  // is left alone here and changes in refresh.
  startDetached(_container.read<DeviceDataNotifier>().selectDevices({_device}, !_ticked));
}

// Accepting the press keeps it from the parent and makes this row receive the matching release.
void DevicesItem::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DevicesItem::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Qt delivers a double click as press, release, double click, release. The flag swallows that
  // last release and is reset by it; otherwise a new single click would be queued right after the
  // first was cancelled.
  if (std::exchange(_endingDoubleClick, false)) return;
  // The release also arrives when the pointer was dragged off the row; letting go out there
  // abandons the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (!_badge.checkable) return;
  // Acts once the double-click interval has passed without a second click, also when this row
  // is gone by then.
  _container.read<PendingRowClicks>().click(_device);
}

void DevicesItem::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Removes the click queued by the first release, which would otherwise act in addition to the
  // opening.
  _container.read<PendingRowClicks>().cancel(idOf(_device));
  _endingDoubleClick = true;
  if (_badge.checkable) open();
}

void DevicesItem::open() {
  const DeviceDataState& data = _container.read<DeviceDataNotifier>().state();
  const DeviceManagerState& manager = _container.read<DeviceManagerNotifier>().state();
  qint64 authType = _device.authType.value_or(0);
  // During a synchronous operation that includes this device, the first placed device that also
  // takes part and has a non-zero authType replaces this device's own value. With placed values 0,
  // 2 and 3 the result is 2; if all of them are 0, the device's own value stays.
  if (manager.isSyncOperation && manager.selectedDeviceIds.contains(idOf(_device))) {
    for (const Device& placed : data.selectedDevices) {
      if (placed.authType.value_or(0) != 0 && manager.selectedDeviceIds.contains(idOf(placed))) {
        authType = placed.authType.value_or(0);
        break;
      }
    }
  }
  const QString supplier = _device.supplierCode.value_or(QString());
  if (supplier == QStringLiteral("baiduyun") || supplier == QStringLiteral("zijieyun")) {
    const std::optional<QString> mobile = _container.read<UserDataNotifier>().state().mobile();
    // Only a stored true counts as consent, and it is looked up for the current user's mobile.
    const bool consented =
        Global::getPersistentData(QStringLiteral("isAuthed"), mobile) == SettingValue(true);
    // Without consent the dialog takes over with the device and the authType found above, and
    // nothing is opened here. An authType of 0 skips the question.
    if (!consented && authType != 0) {
      startDetached(device_list::showDialog(&_container,
                                            QStringLiteral("deviceOperationConfirmationDialog"),
                                            DeviceOperationConfirmationArgs{authType, _device, 2}));
      return;
    }
  }
  // The key holds the device id, so the two-second limit applies to each device separately and
  // opening one row does not hold up another.
  Throttle::throttle(QStringLiteral("doubleSelectDevice") + idOf(_device), 2s, [this] {
    startDetached(_container.read<DeviceDataNotifier>().doubleSelectDevice(_device));
  });
}

VarnoContextMenu* DevicesItem::buildMenu() {
  auto* menu = new VarnoContextMenu();
  // The menu is created without a parent, so closing it is what frees it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog and copy actions hold their own copy of the device and the container pointer, so
  // they do not depend on the row. The open action needs the row and names it as context, so Qt
  // disconnects it when the row is destroyed.
  ProviderContainer* container = &_container;
  const Device device = _device;
  // The helper captures by reference because it is used only within this call, while the action it
  // adds outlives the call and therefore copies what it needs.
  const auto addDialog = [&](const QString& text, const QString& tag) {
    menu->addAction(text, [container, device, tag] {
      startDetached(device_list::showDialog(container, tag, device));
    });
  };
  if (_badge.checkable) {
    menu->addAction(QStringLiteral("打开云手机"), this, [this] { open(); });
    // A device with this label can still be opened but is offered no restart, reset or
    // replacement. Copying the ID, renaming and moving follow for rows that cannot be ticked as
    // well.
    if (_badge.label != QStringLiteral("可查看")) {
      addDialog(QStringLiteral("重启云手机"), QStringLiteral("deviceRestartConfirmationDialog"));
      menu->addSeparator();
      addDialog(QStringLiteral("恢复出厂"), QStringLiteral("deviceResetConfirmationDialog"));
      menu->addSeparator();
      addDialog(QStringLiteral("更换云手机"), QStringLiteral("deviceReplaceConfirmationDialog"));
      menu->addSeparator();
    }
  }
  menu->addAction(QStringLiteral("复制ID"), [device] {
    QApplication::clipboard()->setText(device.code.value_or(QString()));
    startDetached(VarnoDialog::showNotify(QStringLiteral("复制成功"), NotifyKind::success));
  });
  addDialog(QStringLiteral("重命名"), QStringLiteral("deviceRenameConfirmationDialog"));
  device_group_move::addMoveGroupMenu(*menu, _container, _device);
  return menu;
}

void DevicesItem::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // popup returns at once instead of running an event loop of its own, so the menu stays open
  // after this handler has ended.
  buildMenu()->popup(event->globalPos());
}

void DevicesItem::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_dotColor);
  // The dot lies in the spacing reserved at the end of the layout, just inside the right margin of
  // 10, so it does not cover the time label.
  painter.drawEllipse(QRectF(width() - 14, (height() - 4) / 2.0, 4, 4));
}
