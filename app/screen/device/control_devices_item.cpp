/*
 * Shows one device as a tile with a preview, a top bar and a name line, and turns clicks into
 * selection, connecting or dialogs. Connection and selection are not stored here: they are read
 * from the container's providers when needed, and listeners on three notifiers call refresh(),
 * which arranges the child widgets and schedules repainting. Drawing is split because child
 * widgets cover what the tile paints itself: paintEvent() draws the frame, icon and name, while a
 * cover child raised above the picture calls back into paintCover() for the bar and banner. Longer
 * work runs as detached tasks.
 */
#include "screen/device/control_devices_item.h"

#include <QApplication>
#include <QClipboard>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <any>
#include <chrono>
#include <functional>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/native/native_textures.h"
#include "commons/utils/assets.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/fitted_text.h"
#include "commons/widgets/plain_text.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_style.h"
#include "engine/textures/texture_view.h"
#include "provider/device_data.h"
#include "provider/device_dialog_args.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_manager.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/device/device_actions.h"
#include "screen/device/device_group_move.h"
#include "screen/device/group_name.h"

using namespace std::chrono_literals;

namespace {

const QString kFrameAsset = QStringLiteral("assets/svg/bg_phone.svg");

// The value under `key` of a connection entry as a whole number, none otherwise.
std::optional<qint64> entryNumber(const std::optional<Json>& entry, const char* key) {
  if (!entry || !entry->is_object()) return std::nullopt;
  const auto found = entry->find(key);
  if (found == entry->end() || !found->is_number()) return std::nullopt;
  // The number is read in the type the JSON holds and then converted; a fraction is cut toward
  // zero, so 7.9 becomes 7.
  if (found->is_number_float()) return static_cast<qint64>(found->get<double>());
  if (found->is_number_unsigned()) return static_cast<qint64>(found->get<std::uint64_t>());
  return found->get<qint64>();
}

// The layer over the preview picture that carries the top bar and the time-left banner, so the
// picture (a child widget of its own) never hides them. Clicks go through it to the tile.
class PreviewCover : public QWidget {
 public:
  // The callback gets a painter opened on this widget, so its coordinates start at the cover's own
  // top left corner.
  PreviewCover(std::function<void(QPainter&)> paint, QWidget* parent)
      : QWidget(parent), _paint(std::move(paint)) {
    setObjectName(QStringLiteral("previewCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _paint(painter);
  }

 private:
  std::function<void(QPainter&)> _paint;
};

}  // namespace

ControlDevicesItem::ControlDevicesItem(ProviderContainer& container, Device device, QWidget* parent)
    : QWidget(parent), _container(container), _device(std::move(device)) {
  setObjectName(QStringLiteral("ControlDevicesItem"));
  setMouseTracking(true);
  // The cover has to exist before the first refresh(), which uses it without a null check. As a
  // child it goes away with the tile its callback captures.
  _cover = new PreviewCover([this](QPainter& painter) { paintCover(painter); }, this);
  // The generic parameter lets one callback serve three notifiers with different state types; the
  // new state is ignored, since refresh() reads everything again.
  auto redraw = [this](const auto&) { refresh(); };
  _subscriptions.push_back(container.read<DeviceManagerNotifier>().listen(redraw));
  _subscriptions.push_back(container.read<GlobalDataNotifier>().listen(redraw));
  _subscriptions.push_back(container.read<UserDataNotifier>().listen(redraw));
  refresh();
}

ControlDevicesItem::~ControlDevicesItem() = default;

// The tile's own device copy is not watched by the listeners, so the redraw has to be started
// here.
void ControlDevicesItem::setDevice(Device device) {
  _device = std::move(device);
  refresh();
}

CloudPhoneState ControlDevicesItem::connectionState() const {
  return _container.read<DeviceManagerNotifier>().state().connectionState(
      _device.id.value_or(QString()));
}

std::optional<qint64> ControlDevicesItem::textureId() const {
  const DeviceManagerState& manager = _container.read<DeviceManagerNotifier>().state();
  return entryNumber(manager.entry(_device.id.value_or(QString())), "textureId");
}

// A connected device gives texture only with an id above -1: id 0 counts as a picture, while -1 or
// a missing id gives empty. States not handled here fall through to refresh. Callers rely on
// texture meaning that textureId() has a value.
ControlDevicesItem::PreviewKind ControlDevicesItem::previewKind() const {
  const CloudPhoneState state = connectionState();
  if (state == CloudPhoneState::success) {
    const std::optional<qint64> texture = textureId();
    return texture && *texture > -1 ? PreviewKind::texture : PreviewKind::empty;
  }
  if (state == CloudPhoneState::starting) return PreviewKind::progress;
  if (state == CloudPhoneState::streaming) return PreviewKind::playing;
  return PreviewKind::refresh;
}

bool ControlDevicesItem::isSelected() const {
  return _container.read<DeviceManagerNotifier>().state().selectedDeviceIds.contains(
      _device.id.value_or(QString()));
}

// Synchronous operation concerns a tile only while it is selected, so both conditions must hold.
bool ControlDevicesItem::syncFlag() const {
  return _container.read<DeviceManagerNotifier>().state().isSyncOperation && isSelected();
}

double ControlDevicesItem::zoom() const { return GlobalDataState{}.zoomValue(); }

DeviceItemCheckableAttribute ControlDevicesItem::badge() const {
  return device_item_status::getDeviceItemCheckableAttribute(_device);
}

std::optional<QString> ControlDevicesItem::remainingBanner() const {
  // Time left is measured from the device record's own "now", not from this computer's clock, so
  // it changes only when a new record arrives through setDevice(). Below zoom 0.6 there is no
  // banner.
  if (zoom() < 0.6 || !_device.now || !_device.endTime) return std::nullopt;
  try {
    const methods::Duration left = methods::getDuration(*_device.now, *_device.endTime);
    // The cast drops the started day: 6 days 23 hours count as 6, exactly 7 days as 7.
    const auto days = std::chrono::duration_cast<std::chrono::days>(left).count();
    const bool lentIn = _device.authType.value_or(0) == 2;
    // With authType 2 the banner starts below 3 whole days, otherwise below 7. With 5 days left, a
    // device of authType 0 shows it and one of authType 2 does not; with 2 days left both do.
    if ((!lentIn && days < 7) || days < 3) {
      return QStringLiteral("剩余") + methods::formatDuration(left);
    }
  } catch (const std::exception&) {
    // A time that does not parse: no banner.
  }
  return std::nullopt;
}

QString ControlDevicesItem::displayName() const {
  const QString name = _device.name.value_or(QString());
  return name.isEmpty() ? QStringLiteral("unknown") : name;
}

// The preview takes what the name line leaves. The clamp keeps the height at 0, not negative, in a
// tile lower than nameHeight.
QRect ControlDevicesItem::previewRect() const {
  return QRect(0, 0, width(), qMax(0, height() - nameHeight));
}

// Used both to paint the box and to test clicks, so the two stay in step when it is moved.
QRect ControlDevicesItem::checkRect() const { return QRect(6, 6, 16, 16); }

// Brings the child widgets in line with the present state and may be called any number of times.
// The picture and the ring are created when first needed and hidden, not deleted, when the preview
// kind changes.
void ControlDevicesItem::refresh() {
  const PreviewKind kind = previewKind();
  const QRect preview = previewRect();
  const double z = zoom();
  if (kind == PreviewKind::texture) {
    // Dereferenced without a check because previewKind() gives texture only when the id is
    // present.
    const qint64 id = *textureId();
    // Without a texture registry no view is made and the painted frame stays visible; the next
    // refresh() tries again.
    if (_texture == nullptr && native_textures::get() != nullptr) {
      _texture = new engine::TextureView(native_textures::get(), id, this);
      _texture->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (_texture != nullptr) {
      if (_texture->textureId() != id) _texture->setTextureId(id);
      _texture->setGeometry(preview);
      _texture->lower();
      _texture->show();
    }
  } else if (_texture != nullptr) {
    _texture->hide();
  }
  if (kind == PreviewKind::progress) {
    const int side = qMax(8, int(100 * z));
    // The ring is built for one size, so a changed side replaces it: 100 pixels at zoom 1, 50 at
    // zoom 0.5, and no less than 8. Deleting a null pointer on first use does nothing.
    if (_progress == nullptr || _progress->width() != side) {
      delete _progress;
      _progress = new VarnoCircularProgress(side, QColor(VarnoColors::accent), 14 * z, this);
      _progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _progress->move(preview.center() - QPoint(side / 2, side / 2));
    _progress->show();
  } else if (_progress != nullptr) {
    _progress->hide();
  }
  // The bar and the banner stay above the picture and the ring.
  _cover->setGeometry(preview);
  // A newly created picture or ring is stacked on top of its siblings, so the cover is raised
  // after them on every pass.
  _cover->raise();
  // The cover is a widget of its own and is asked to repaint separately from the tile's update()
  // below.
  _cover->update();
  const QString name = displayName();
  // Width and font limits match those in paintName(), so the tooltip appears when the painted name
  // is really shortened. Change both together.
  const FittedText fitted(name, width() - 8, {.fontSize = 13, .minFontSize = 12, .maxLines = 1});
  const bool cut = !fitted.lines().isEmpty() && fitted.lines().first() != name;
  // The empty text removes a tooltip left from an earlier, longer name or a narrower tile.
  setToolTip(cut ? plain_text::toolTip(name) : QString());
  update();
}

// The children are placed by hand, without a layout, so each size change has to position them
// again.
void ControlDevicesItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void ControlDevicesItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect preview = previewRect();
  QPainterPath clip;
  clip.addRoundedRect(QRectF(preview), 8, 8);
  painter.save();
  painter.setClipPath(clip);
  painter.fillRect(preview, QColor(0xFF1E1F2B));
  painter.drawImage(preview, assets::render(kFrameAsset, preview.size(), devicePixelRatioF()));
  const double z = zoom();
  const PreviewKind kind = previewKind();
  if (kind == PreviewKind::playing || kind == PreviewKind::refresh) {
    const int side = int(160 * z);
    const QRectF icon(preview.center().x() - side / 2.0, preview.center().y() - side / 2.0, side,
                      side);
    // The stroke grows with the icon, about 11 pixels at zoom 1 (160 / 14), and stays at 2 once
    // the side is under 28.
    painter.setPen(QPen(QColor(255, 255, 255, 200), qMax(2.0, side / 14.0)));
    painter.setBrush(Qt::NoBrush);
    if (kind == PreviewKind::playing) {
      painter.drawEllipse(icon.adjusted(side * 0.1, side * 0.1, -side * 0.1, -side * 0.1));
      QPolygonF triangle;
      triangle << QPointF(icon.left() + side * 0.42, icon.top() + side * 0.33)
               << QPointF(icon.left() + side * 0.42, icon.top() + side * 0.67)
               << QPointF(icon.left() + side * 0.7, icon.center().y());
      painter.setBrush(QColor(255, 255, 255, 200));
      painter.drawPolygon(triangle);
    } else {
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Starting at 60 and sweeping 300 degrees leaves a gap in the upper right.
      painter.drawArc(icon.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2), 60 * 16,
                      300 * 16);
    }
  }
  // Drops the rounded clip; the name line lies below the preview and would be cut away entirely
  // with it.
  painter.restore();
  paintName(painter, QRect(0, preview.bottom() + 1, width(), nameHeight));
}

// Draws in the cover's coordinates. These equal the tile's because previewRect() starts at (0, 0),
// which is what lets paintTopBar() use checkRect() unchanged.
void ControlDevicesItem::paintCover(QPainter& painter) const {
  // The cover lies exactly over the preview, so its own rectangle is the preview's shape.
  const QRect area = _cover->rect();
  QPainterPath clip;
  clip.addRoundedRect(QRectF(area), 8, 8);
  painter.setClipPath(clip);
  paintTopBar(painter, QRect(area.left(), area.top(), area.width(), topBarHeight));
  if (const std::optional<QString> banner = remainingBanner()) {
    // QRect::bottom() is the last row inside, hence 21 for a strip 22 high: in a cover 200 high it
    // covers rows 178 to 199.
    const QRect bottom(area.left(), area.bottom() - 21, area.width(), 22);
    QLinearGradient red(bottom.topLeft(), bottom.topRight());
    red.setColorAt(0, QColor(0xFFFF4D4F));
    red.setColorAt(1, QColor(0xFFFF7A45));
    painter.fillRect(bottom, red);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(bottom, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(*banner, Qt::ElideRight, bottom.width()));
  }
}

// Lays out the box, the connection state and the badge from left to right, with x as the running
// left edge. When showsDots() holds, the state and the badge shrink to coloured dots without text.
void ControlDevicesItem::paintTopBar(QPainter& painter, const QRect& bar) const {
  painter.fillRect(bar, QColor(0, 0, 0, 153));
  VarnoCheckbox::paintBox(painter, QRectF(checkRect()), isSelected());
  const bool dots = showsDots();
  const CloudPhoneState state = connectionState();
  // right() is the last column inside the box, 21, so the state starts at x = 27.
  int x = checkRect().right() + 6;
  QFont font = painter.font();
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  if (dots) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.color());
    painter.drawEllipse(QRectF(x, bar.center().y() - 3, 6, 6));
    x += 12;
  } else {
    // Measured after the bold 10 pixel font is set, so the pill fits its text; the 12 extra pixels
    // leave 6 on each side.
    const int textWidth = painter.fontMetrics().horizontalAdvance(state.text()) + 12;
    const QRectF pill(x, bar.center().y() - 8, textWidth, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(pill, 8, 8);
    painter.setPen(state.color());
    painter.drawText(pill, Qt::AlignCenter, state.text());
    x += textWidth + 6;
  }
  const DeviceItemCheckableAttribute attribute = badge();
  const QString label = attribute.label.value_or(QString());
  // A blank label means no badge at all, not even its dot or icon.
  if (label.trimmed().isEmpty()) return;
  const QColor color = attribute.color.value_or(QColor(Qt::white));
  if (dots) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(x, bar.center().y() - 3, 6, 6));
    return;
  }
  const QString icon = attribute.icon.value_or(QString());
  if (!icon.trimmed().isEmpty()) {
    painter.drawImage(QRect(x, bar.center().y() - 5, 10, 10),
                      assets::render(icon, QSize(10, 10), devicePixelRatioF()));
    x += 12;
  }
  // The font was bold for the state pill; the badge label is drawn in normal weight.
  font.setBold(false);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRect(x, bar.top(), bar.right() - x, bar.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
}

// The 4 pixel margins and the fitted height centre the single line in its strip, whichever font
// size between 12 and 13 was chosen.
void ControlDevicesItem::paintName(QPainter& painter, const QRect& line) {
  const FittedText fitted(displayName(), line.width() - 8,
                          {.fontSize = 13, .minFontSize = 12, .maxLines = 1});
  const QRectF textBox(line.left() + 4, line.center().y() - fitted.size().height() / 2.0,
                       line.width() - 8, fitted.size().height());
  fitted.paint(painter, textBox, QColor(VarnoColors::textDark), Qt::AlignHCenter);
}

void ControlDevicesItem::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the tile before release does nothing, which lets the user cancel a click.
  if (!rect().contains(event->position().toPoint())) return;
  if (event->button() == Qt::LeftButton) {
    // The intersection limits the clickable box to its part inside the preview when the tile is
    // very low; elsewhere a left click counts as a tap.
    if (checkRect().intersected(previewRect()).contains(event->position().toPoint())) {
      toggleSelected();
    } else {
      onTap();
    }
  } else if (event->button() == Qt::RightButton &&
             previewRect().contains(event->position().toPoint())) {
    QMenu* menu = buildContextMenu();
    // popup() returns at once, so the menu has to delete itself. Without this, each right click
    // would leave another menu behind as a child of the tile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPosition().toPoint());
  }
}

void ControlDevicesItem::toggleSelected() {
  startDetached(_container.read<DeviceManagerNotifier>().selectDevices({_device}, !isSelected()));
}

// Opens a connected device, possibly after a confirmation, or starts connecting one that is not.
// The throttle key holds the device id, so quick taps on different tiles do not block one another.
void ControlDevicesItem::onTap() {
  const QString key = QStringLiteral("StartControl-") + _device.id.value_or(QString());
  QPointer<ControlDevicesItem> self(this);
  Throttle::throttle(key, 300ms, [self] {
    // The tile may be gone by the time the callback runs, so it is reached through a guarded
    // pointer instead of a captured this.
    if (!self) return;
    ProviderContainer& container = self->_container;
    const Device device = self->_device;
    const QString id = device.id.value_or(QString());
    const DeviceManagerState& manager = container.read<DeviceManagerNotifier>().state();
    const CloudPhoneState state = self->connectionState();
    // A device already listed in appearedDeviceIds goes on to opening even when it is not
    // connected at the moment.
    if (state != CloudPhoneState::success && !manager.appearedDeviceIds.contains(id)) {
      // A connection attempt is already under way, so this tap must not start a second one.
      if (state == CloudPhoneState::starting || state == CloudPhoneState::streaming) return;
      startDetached(container.read<DeviceManagerNotifier>().setTokensCache({device}, true));
      return;
    }
    qint64 authType = device.authType.value_or(0);
    // In synchronous operation the tap concerns the whole selection, so the first selected device
    // with a non-zero authType replaces the tile's own value. A tile with 0, selected along with
    // one of 2, is treated as 2 and may need the confirmation.
    if (self->syncFlag()) {
      for (const Device& placed : container.read<DeviceDataNotifier>().state().selectedDevices) {
        if (placed.authType.value_or(0) != 0 &&
            manager.selectedDeviceIds.contains(placed.id.value_or(QString()))) {
          authType = placed.authType.value_or(0);
          break;
        }
      }
    }
    const std::optional<QString> mobile = container.read<UserDataNotifier>().state().mobile();
    const SettingValue authed =
        Global::getPersistentData(QStringLiteral("isAuthed"), mobile.value_or(QString()));
    // A missing value, or one that is not a bool, gives a null pointer and counts as not agreed.
    const bool agreed = authed.get<bool>() != nullptr && *authed.get<bool>();
    // The tap ends with the dialog: popupDevices() below is not reached from here. Devices with
    // authType 0 skip the question.
    if (!agreed && authType != 0) {
      DeviceOperationConfirmationArgs args{authType, device, std::nullopt};
      device_actions::openDialog(&container, QStringLiteral("deviceOperationConfirmationDialog"),
                                 std::any(std::move(args)));
      return;
    }
    startDetached(container.read<DeviceManagerNotifier>().popupDevices(device));
  });
}

// The caller shows the menu and sets up its deletion. Entries capture the container and a copy of
// the device, so they act on the device as it was when the menu was built, even if setDevice()
// runs meanwhile.
QMenu* ControlDevicesItem::buildContextMenu() {
  auto* menu = new QMenu(this);
  ProviderContainer* container = &_container;
  const Device device = _device;
  auto showDialog = [container, device](const char* tag) {
    device_actions::openDialog(container, QString::fromUtf8(tag), std::any(device));
  };
  menu->addAction(QStringLiteral("移除设备"), [container, device] {
    startDetached(container->read<DeviceDataNotifier>().selectDevices({device}, false));
  });
  menu->addAction(QStringLiteral("刷新连接"), [container, device] {
    startDetached(container->read<DeviceManagerNotifier>().setTokensCache({device}, true));
  });
  // With the badge "可查看" the entries for restart, model change, factory reset, replacement and
  // clipboard are left out; the others remain.
  if (badge().label.value_or(QString()) != QStringLiteral("可查看")) {
    menu->addAction(QStringLiteral("重启云手机"),
                    [showDialog] { showDialog("deviceRestartConfirmationDialog"); });
    menu->addAction(QStringLiteral("更改机型"), [container, device] {
      startDetached(device_actions::changeDeviceBrand(
          container, {device.cloudId.value_or(QString())},
          device.supplierCode.value_or(QString()) == QStringLiteral("zijieyun")));
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("恢复出厂"),
                    [showDialog] { showDialog("deviceResetConfirmationDialog"); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("更换云手机"),
                    [showDialog] { showDialog("deviceReplaceConfirmationDialog"); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("查看剪贴板"), [container, device] {
      // Passes just the id as a QString, whereas showDialog() passes the whole Device. std::any is
      // read back by exact type, so the argument must match what the dialog's builder expects.
      device_actions::openDialog(container, QStringLiteral("clipboardDialog"),
                                 std::any(device.id.value_or(QString())), true);
    });
  }
  menu->addAction(QStringLiteral("复制ID"), [device] {
    // The copied text is the device's code, not its id field. Without a code the clipboard stays
    // untouched and no success notice appears.
    if (!device.code || device.code->isEmpty()) return;
    QGuiApplication::clipboard()->setText(*device.code);
    startDetached(VarnoDialog::showNotify(QStringLiteral("复制成功"), NotifyKind::success));
  });
  menu->addAction(QStringLiteral("重命名"),
                  [showDialog] { showDialog("deviceRenameConfirmationDialog"); });
  QMenu* groups = menu->addMenu(QStringLiteral("移动到分组"));
  QPointer<QMenu> target(groups);
  // Groups are loaded each time the submenu is about to open, so the list is current and a menu
  // closed without opening it costs no query.
  connect(groups, &QMenu::aboutToShow, this, [this, target] {
    if (target) fillGroupMenu(target);
  });
  return menu;
}

// Empties the menu at once and fills it when the group query finishes, so it can be on screen
// without entries for a moment.
void ControlDevicesItem::fillGroupMenu(QMenu* menu) {
  menu->clear();
  ProviderContainer* container = &_container;
  const Device device = _device;
  QPointer<QMenu> target(menu);
  // The coroutine captures nothing and takes its values as parameters. Parameters are copied into
  // the coroutine frame, while captures would stay in the lambda object, which is destroyed when
  // this method returns.
  auto filling = [](ProviderContainer* container, Device device,
                    QPointer<QMenu> target) -> QCoro::Task<void> {
    // A copy of the state, held in the coroutine frame while the query is awaited, so provider
    // changes in between do not affect it.
    const DeviceDataState data = container->read<DeviceDataNotifier>().state();
    auto query = data.getDeviceGroupInfoList(QStringLiteral("sort"), QStringLiteral("ASC"));
    const std::vector<DeviceGroupInfo> infos = co_await std::move(query);
    // The menu deletes itself on closing, which may happen during the wait.
    if (!target) co_return;
    // Cleared again after the wait: if the submenu was opened twice in quick succession, both
    // queries end here, and the second would otherwise append every group again.
    target->clear();
    for (const DeviceGroupInfo& info : infos) {
      const QString groupId = info.group.id.value_or(QString());
      const bool current = groupId == device.groupId.value_or(QString());
      QString label = displayedGroupName(info.group.name);
      if (current) label += QStringLiteral("(当前组)");
      QAction* action = target->addAction(label, [container, device, groupId] {
        startDetached(device_group_move::moveGroup(container, device, groupId));
      });
      // The device's present group stays listed with its mark but cannot be chosen, as moving
      // there would change nothing.
      action->setEnabled(!current);
    }
    // A menu already shown grows with its entries.
    if (target->isVisible()) target->adjustSize();
  };
  startDetached(filling(container, device, target));
}
