/*
 * Builds one phone row and keeps its tick in step with the selection held by DeviceTreeNotifier.
 * The row does not set its own tick: a click asks the notifier to change the selection, and the
 * state change that follows runs refresh(), which recomputes both flags and updates the box. Icon,
 * name and badge are built once from the row's own copy of the device, so a changed device needs a
 * new row.
 */
#include "screen/device/tree/devices_item_common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <chrono>

#include "commons/detached_task.h"
#include "commons/utils/assets.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/widgets/network_image.h"
#include "provider/device_item_status.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/device_time_left.h"
#include "screen/device/fitted_name_label.h"
#include "screen/device/tree/tree_tick_box.h"

using namespace std::chrono_literals;

namespace {

QLabel* smallText(const QString& text, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(color.name()));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

DevicesItemCommon::DevicesItemCommon(ProviderContainer& container, Device device,
                                     DeviceTreeType type, QWidget* parent)
    : TappableWidget(parent), _container(container), _device(std::move(device)), _type(type) {
  setFixedHeight(rowHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 8, 0);
  row->setSpacing(6);
  _box = new TreeTickBox([this](bool tick) { select(tick); }, this);
  row->addWidget(_box);
  const QString icon = _device.icon.value_or(QString()).trimmed();
  if (!icon.isEmpty()) {
    auto* image = new NetworkImage(QString(), QSize(18, 18), this);
    image->setUrl(icon);
    row->addWidget(image);
  }
  const QString name = _device.name.value_or(QString());
  row->addWidget(new FittedNameLabel(name.isEmpty() ? QStringLiteral("未命名设备") : name, this),
                 1);

  // A badge with a non-blank label takes the place of the time left, and its icon appears only
  // together with such a label.
  const DeviceItemCheckableAttribute badge =
      device_item_status::getDeviceItemCheckableAttribute(_device, _type);
  if (!badge.label.value_or(QString()).trimmed().isEmpty()) {
    if (badge.icon) {
      auto* badgeIcon = new QLabel(this);
      badgeIcon->setPixmap(
          QPixmap::fromImage(assets::render(*badge.icon, QSize(12, 12), devicePixelRatioF())));
      row->addWidget(badgeIcon);
    }
    row->addWidget(
        smallText(*badge.label, badge.color.value_or(QColor::fromRgba(0xFF999999)), this));
  } else if (const auto left = deviceTimeLeft(_device)) {
    row->addWidget(
        smallText(left->text, left->urgent ? QColor(Qt::red) : QColor::fromRgba(0xFF999999), this));
  }

  _state = _container.read<DeviceTreeNotifier>().listen(
      [this](const DeviceTreeState&) { refresh(); }, true);
}

void DevicesItemCommon::refresh() {
  const DeviceTreeState& state = _container.read<DeviceTreeNotifier>().state();
  const bool checkable =
      device_item_status::getDeviceItemCheckableAttribute(_device, _type).checkable;
  // In a renewal the first selected phone fixes the category. With a phone of category A selected
  // first, rows of category B are disabled while other A rows stay enabled; an empty selection
  // lifts the limit.
  const bool sameCategory = _type != DeviceTreeType::renewal || state.selectedDevices.empty() ||
                            state.selectedDevices.front().categoryId == _device.categoryId;
  _enabled = checkable && sameCategory;
  _ticked = state.selectedDeviceIds().contains(_device.id.value_or(QString()));
  _box->setState(_ticked ? TickState::all : TickState::none, _enabled);
  setCursor(_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DevicesItemCommon::select(bool tick) {
  if (!_enabled) return;
  startDetached(_container.read<DeviceTreeNotifier>().selectDevices({_device}, tick));
}

// The throttle key holds the phone's id, so quick clicks on two different rows both count. The
// tick is negated when the throttled call runs, not when it is set up. Clicks on the tick box go
// straight to select() without this throttle.
void DevicesItemCommon::onTap() {
  if (!_enabled) return;
  Throttle::throttle(QStringLiteral("selectDevices") + _device.id.value_or(QString()), 500ms,
                     [this] { select(!_ticked); });
}
