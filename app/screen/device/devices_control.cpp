/*
 * Builds the panel's widgets once and then keeps them in step with shared state: a change in one
 * of five notifiers queues a build, which copies settings and selection into the toolbar and
 * starts two queries, one for the grid's phones and one for the groups in the menus. The toolbar
 * handlers check the login, then change a notifier or open a dialog, and the panel catches up in a
 * later build. The queries can finish after the panel is gone or after a newer query has started,
 * so a shared flag and a counter decide whether an answer still counts.
 */
#include "screen/device/devices_control.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <any>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/utils/assets.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_divider_line.h"
#include "commons/widgets/varno_dropdown_button.h"
#include "commons/widgets/varno_dropdown_hint.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_switch.h"
#include "provider/device_data.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_manager.h"
#include "provider/global_data.h"
#include "provider/home_page.h"
#include "provider/promotion_banners.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/device/device_actions.h"
#include "screen/device/device_tile_grid.h"
#include "screen/device/devices_control_parts.h"
#include "screen/device/promotion_banner_view.h"

namespace {

// A setting that is missing or holds another type reads as false.
bool settingFlag(const char* key) {
  const SettingValue value = Global::getPersistentData(QString::fromUtf8(key));
  return value.get<bool>() != nullptr && *value.get<bool>();
}

// A setting that is missing or not text reads as an empty string, which build() then finds in no
// zoom level.
QString settingText(const char* key) {
  const SettingValue value = Global::getPersistentData(QString::fromUtf8(key));
  return value.get<QString>() ? *value.get<QString>() : QString();
}

// A picture that runs `onTap` when tapped.
QWidget* tappablePicture(const QString& asset, QSize size, std::function<void()> onTap) {
  // The picture has no parent yet; the layout it is added to takes it over. The label is its child
  // and goes with it, and using the picture as the connection's context ends the connection at the
  // same time.
  auto* picture = new TappableWidget();
  picture->setFixedSize(size);
  picture->setCursor(Qt::PointingHandCursor);
  auto* label = new QLabel(picture);
  label->setFixedSize(size);
  label->setPixmap(QPixmap::fromImage(assets::render(asset, size)));
  QObject::connect(picture, &TappableWidget::tapped, picture, std::move(onTap));
  return picture;
}

QLabel* text(const QString& content, int size, bool bold, QRgb color) {
  auto* label = new QLabel(content);
  QFont font = label->font();
  font.setPixelSize(size);
  font.setBold(bold);
  label->setFont(font);
  // QColor::name() gives the #rrggbb form, so the alpha part of the QRgb does not reach the style
  // sheet.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(color).name()));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A runner that cannot be told keeps its previous orientation: logged, not reported.
QCoro::Task<void> tellLandscapeMode(bool landscape) {
  // The channel is also initialized inside the try, because the task runs detached and has no
  // caller to receive an exception.
  try {
    auto telling = WindowsManagerChannel::initialize().setLandscapeMode(landscape);
    co_await std::move(telling);
  } catch (const std::exception& error) {
    BrixLogs::error(QStringLiteral("landscape mode not sent"), QString::fromUtf8(error.what()));
  }
}

}  // namespace

// The order here is the order of the zoom box's entries, and build() finds the stored setting by
// its exact text. A changed spelling would leave settings already stored under the old one without
// a match.
const QStringList& DevicesControl::zoomLevels() {
  static const QStringList levels = {"150%", "120%", "100%", "90%", "80%",
                                     "70%",  "60%",  "50%",  "40%"};
  return levels;
}

// Creates all the parts first, then subscribes, and builds last, because build() writes to nearly
// every widget created here without testing for null.
DevicesControl::DevicesControl(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("DevicesControl"));
  _isLandscape = settingFlag("landscapeMode");
  // The runner learns the tiles' orientation; the answer is not waited for.
  startDetached(tellLandscapeMode(_isLandscape));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildToolbar());
  column->addWidget(new VarnoDividerLine());
  column->addSpacing(8);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 20, 0);
  body->setSpacing(0);
  auto* arrows = new QWidget();
  arrows->setFixedWidth(20);
  auto* arrowColumn = new QVBoxLayout(arrows);
  arrowColumn->setContentsMargins(4, 0, 4, 0);
  arrowColumn->setSpacing(0);
  arrowColumn->addStretch();
  _right = new WidthArrow(true);
  _left = new WidthArrow(false);
  _arrowGap = new QWidget();
  _arrowGap->setFixedHeight(8);
  arrowColumn->addWidget(_right);
  arrowColumn->addWidget(_arrowGap);
  arrowColumn->addWidget(_left);
  arrowColumn->addStretch();
  // The arrows change only the shared width status; their own visibility follows in the build that
  // the user data listener queues.
  connect(_right, &TappableWidget::tapped, this,
          [this] { _container.read<UserDataNotifier>().expandDeviceList(true); });
  connect(_left, &TappableWidget::tapped, this,
          [this] { _container.read<UserDataNotifier>().expandDeviceList(false); });
  body->addWidget(arrows);

  auto* tileArea = new QVBoxLayout();
  tileArea->setContentsMargins(0, 0, 0, 0);
  tileArea->setSpacing(0);
  _banner = new PromotionBannerView(container);
  // Hidden until a build finds a logged-in user and at least one banner.
  _banner->hide();
  tileArea->addWidget(_banner);
  tileArea->addSpacing(8);
  _tileStack = new QStackedWidget();
  _empty = buildEmptyGuidance();
  _grid = new DeviceTileGrid(container);
  // A stacked widget shows the page added first, so the guidance is what appears until the first
  // device query answers.
  _tileStack->addWidget(_empty);
  _tileStack->addWidget(_grid);
  tileArea->addWidget(_tileStack, 1);
  body->addLayout(tileArea, 1);
  column->addLayout(body, 1);

  _footer = new QLabel();
  _footer->setObjectName(QStringLiteral("SelectionFooter"));
  _footer->setTextFormat(Qt::RichText);
  _footer->setContentsMargins(20, 0, 0, 0);
  column->addWidget(_footer);
  column->addSpacing(8);

  // One generic lambda serves five notifiers with different state types. It ignores the state it
  // receives, since build() reads everything afresh, and several notifications in a row end in a
  // single build.
  auto rebuild = [this](const auto&) { scheduleBuild(); };
  _subscriptions.push_back(container.read<GlobalDataNotifier>().listen(rebuild));
  _subscriptions.push_back(container.read<DeviceDataNotifier>().listen(rebuild));
  _subscriptions.push_back(container.read<DeviceManagerNotifier>().listen(rebuild));
  _subscriptions.push_back(container.read<UserDataNotifier>().listen(rebuild));
  _subscriptions.push_back(container.read<ScheduledTaskNotifier>().listen(rebuild));
  // Called directly rather than scheduled, so the panel shows current values before the event loop
  // runs again.
  build();
}

// Coroutines hold their own copy of this shared pointer, so they can still read the flag once the
// panel's members no longer exist.
DevicesControl::~DevicesControl() { *_alive = false; }

// Defined here because the header only forward-declares WidthArrow, and the conversion to QWidget*
// needs the complete type.
QWidget* DevicesControl::rightArrow() const { return _right; }
QWidget* DevicesControl::leftArrow() const { return _left; }

// Creates the toolbar with neutral values; texts, check states, visibility and the chosen zoom
// level come from build(), and the menu bars from rebuildMenuBars().
QWidget* DevicesControl::buildToolbar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("DevicesToolbar"));
  bar->setFixedHeight(52);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);

  _clear = new QToolButton();
  _clear->setObjectName(QStringLiteral("ClearButton"));
  _clear->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _clear->setAutoRaise(true);
  _clear->setIcon(QIcon(QPixmap::fromImage(
      assets::render(QStringLiteral("assets/svg/ic_clear.svg"), QSize(16, 16)))));
  connect(_clear, &QToolButton::clicked, this, &DevicesControl::onClear);
  row->addWidget(_clear);

  _selectAll = new SelectAllBox();
  connect(_selectAll, &TappableWidget::tapped, this, &DevicesControl::onSelectAll);
  row->addWidget(_selectAll);

  _invert = new QToolButton();
  _invert->setText(QStringLiteral("反选"));
  _invert->setAutoRaise(true);
  connect(_invert, &QToolButton::clicked, this, &DevicesControl::onInvert);
  row->addWidget(_invert);

  _firstN = new VarnoDropdownButton(VarnoDropdownHint::hintText);
  auto* entries = new QMenu(_firstN);
  for (const QString& entry : {QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100"),
                               QStringLiteral("自定义")}) {
    // The entry's label doubles as the command: onFirstN() parses it as a number unless it is the
    // custom entry.
    entries->addAction(entry, this, [this, entry] { onFirstN(entry); });
  }
  _firstN->setMenu(entries);
  row->addWidget(_firstN);

  _sync = new VarnoSwitch(
      false, [this](bool on) { onSyncChanged(on); }, new QLabel(QStringLiteral("同步操作")));
  row->addWidget(_sync);
  row->addStretch(1);

  // An empty holder that keeps the menu bars' place between the stretch and the zoom controls, so
  // replacing the bars leaves the rest of the row alone.
  _barsBox = new QWidget();
  auto* bars = new QHBoxLayout(_barsBox);
  bars->setContentsMargins(0, 0, 0, 0);
  bars->setSpacing(8);
  row->addWidget(_barsBox);

  _zoomLabel = new QLabel(QStringLiteral("视图比例："));
  row->addWidget(_zoomLabel);
  _zoom = new QComboBox();
  _zoom->setObjectName(QStringLiteral("ZoomBox"));
  QFont small = _zoom->font();
  small.setPixelSize(12);
  _zoom->setFont(small);
  _zoom->addItems(zoomLevels());
  _zoom->setMinimumWidth(60);
  // QComboBox emits activated for a user's choice and not for setCurrentIndex(), so build() can
  // set the index without writing the setting back.
  connect(_zoom, &QComboBox::activated, this,
          [this](int index) { onZoomChosen(_zoom->itemText(index)); });
  row->addWidget(_zoom);
  return bar;
}

QWidget* DevicesControl::buildEmptyGuidance() {
  auto* guidance = new QWidget();
  guidance->setObjectName(QStringLiteral("EmptyGuidance"));
  auto* column = new QVBoxLayout(guidance);
  column->addStretch();
  auto* arrow = new QLabel();
  arrow->setPixmap(
      QPixmap::fromImage(assets::render(QStringLiteral("assets/svg/ic_right.svg"), {48, 48})));
  arrow->setAlignment(Qt::AlignCenter);
  column->addWidget(arrow);
  column->addSpacing(12);
  column->addWidget(text(QStringLiteral("点击左侧设备列表 [分组/设备名称] 进行预览"), 16, true,
                         VarnoColors::textDark));
  column->addWidget(text(QStringLiteral("勾选复选框进行操作"), 16, false, VarnoColors::textGrey));
  column->addSpacing(40);
  auto* pictures = new QHBoxLayout();
  pictures->addStretch();
  // The lambdas capture the container instead of the panel, because the tasks they start may still
  // be running when the panel is gone.
  ProviderContainer* container = &_container;
  pictures->addWidget(
      tappablePicture(QStringLiteral("assets/svg/phone_shop.svg"), {276, 140}, [container] {
        startDetached(device_banner::followRoute(container, "BuyCloudPhonePageV3"));
      }));
  pictures->addSpacing(50);
  pictures->addWidget(
      tappablePicture(QStringLiteral("assets/svg/help_center.svg"), {276, 140}, [container] {
        startDetached(container->read<HomePageNotifier>().switchActivePage(
            HomePageSelector(QStringLiteral("customer"))));
      }));
  pictures->addStretch();
  column->addLayout(pictures);
  column->addStretch();
  return guidance;
}

// Only the picture part scales; the 26 added to the height is fixed. At a factor of 0.5 an upright
// tile is 112 × 226 and a landscape one 200 × 138; at 1.0 the upright tile is 224 × 426, the
// grid's default size.
QSizeF DevicesControl::tileSize() const {
  const double z = GlobalDataState{}.zoomValue();
  return _isLandscape ? QSizeF(400 * z, 224 * z + 26) : QSizeF(224 * z, 400 * z + 26);
}

// Compares the panel with the selection. With phones a and b on the panel, selecting a gives the
// partial state, while selecting a, b and an id outside the panel still gives the checked one. An
// empty selection is tested first, so an empty panel with nothing selected is unchecked rather
// than partial. A phone without an id is looked up as an empty string.
Qt::CheckState DevicesControl::selectAllState() const {
  const OrderedIdSet& selection =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  const std::vector<Device>& panel = _container.read<DeviceDataNotifier>().state().selectedDevices;
  if (selection.isEmpty()) return Qt::Unchecked;
  if (panel.empty()) return Qt::PartiallyChecked;
  for (const Device& device : panel) {
    if (!selection.contains(device.id.value_or(QString()))) return Qt::PartiallyChecked;
  }
  return Qt::Checked;
}

// Defers the build to the event loop and lets requests that arrive before it runs share it. With
// the panel as the timer's context, the call is dropped if the panel is destroyed first.
void DevicesControl::scheduleBuild() {
  if (_buildPending) return;
  _buildPending = true;
  QTimer::singleShot(0, this, [this] { build(); });
}

void DevicesControl::build() {
  // Cleared before anything else, so a change raised while building queues another build instead
  // of being swallowed.
  _buildPending = false;
  _isLandscape = settingFlag("landscapeMode");
  const UserDataState& user = _container.read<UserDataNotifier>().state();
  _widthStatus = user.deviceListWidthStatus;
  const bool compact = _widthStatus == 1;

  _clear->setText(compact ? QString() : QStringLiteral("清空列表"));
  _zoomLabel->setVisible(!compact);
  const QString level = settingText("zoomLevel");
  // indexOf() answers -1 for an unknown level such as 110%. Index -1 leaves the box without a
  // choice, which is when its placeholder is drawn.
  const int levelIndex = zoomLevels().indexOf(level);
  // A stored level outside the table (its factor is 1.0) is shown as it is, not as a choice.
  _zoom->setPlaceholderText(levelIndex < 0 ? level : QString());
  _zoom->setCurrentIndex(levelIndex);
  // Status -1 shows only the right arrow, 1 only the left one, and 0 both with the gap between
  // them.
  _right->setVisible(_widthStatus == -1 || _widthStatus == 0);
  _arrowGap->setVisible(_widthStatus == 0);
  _left->setVisible(_widthStatus == 0 || _widthStatus == 1);
  // The bars' titles and widths depend on the width status, so they are remade when it changes.
  // The remembered status starts at -2, which differs from the -1, 0 and 1 handled here, so the
  // first build creates the bars.
  if (_barsBuiltForStatus != _widthStatus) rebuildMenuBars();

  const DeviceManagerState& manager = _container.read<DeviceManagerNotifier>().state();
  _selectAll->setState(selectAllState());
  _sync->setValue(manager.isSyncOperation);
  _footer->setText(QStringLiteral("已选中<span style=\"color:%1\"> %2 </span>台")
                       .arg(QColor(VarnoColors::accent).name())
                       .arg(manager.selectedDeviceIds.size()));

  const auto& banners = _container.read<ScheduledTaskNotifier>().state().list;
  const bool showBanner = user.isLoggedIn() && !banners.empty();
  // Without a login the view receives an empty list, so banners from an earlier session do not
  // stay in the hidden widget.
  _banner->setBanners(showBanner ? banners : std::vector<PromotionBanner>{});
  _banner->setVisible(showBanner);

  _grid->setTileSize(tileSize());
  // Both queries start anew on every build; the rest of the panel is already up to date while they
  // run.
  startDetached(queryDevices());
  startDetached(queryGroups());
}

// Fetches the phones in display order and picks the stack's page. Overlapping runs are told apart
// by number: if query 1 answers after query 2 has started, 1 no longer equals the counter and its
// result is dropped.
QCoro::Task<void> DevicesControl::queryDevices() {
  const std::uint64_t query = ++_deviceQueries;
  const std::shared_ptr<bool> alive = _alive;
  // A copy of the state, because the notifier's own state may be replaced while this coroutine is
  // suspended.
  const DeviceDataState data = _container.read<DeviceDataNotifier>().state();
  std::vector<Device> devices;
  try {
    auto ordering = data.getOrderedDevices();
    devices = co_await std::move(ordering);
  } catch (const std::exception&) {
    devices.clear();  // a failed query shows the guidance
  }
  // The flag has to be tested first: the counter is a member and must not be read once the panel
  // is destroyed.
  if (!*alive || query != _deviceQueries) co_return;
  _orderedDevices = std::move(devices);
  _tileStack->setCurrentWidget(_orderedDevices.empty() ? _empty : static_cast<QWidget*>(_grid));
  _grid->setDevices(_orderedDevices);
}

// Fetches the groups for the move submenu with the same counter and flag as queryDevices(), but
// touches the bars only when the groups differ from those shown.
QCoro::Task<void> DevicesControl::queryGroups() {
  const std::uint64_t query = ++_groupQueries;
  const std::shared_ptr<bool> alive = _alive;
  const DeviceDataState data = _container.read<DeviceDataNotifier>().state();
  std::vector<DeviceGroupInfo> groups;
  try {
    auto listing = data.getDeviceGroupInfoList(data.groupSortField, data.groupSortType);
    groups = co_await std::move(listing);
  } catch (const std::exception&) {
    // A failed listing counts as no groups, so the move submenu is empty until a later build lists
    // them again.
    groups.clear();
  }
  if (!*alive || query != _groupQueries) co_return;
  // Compares position by position, so a new sort order counts as a change. Only id and name
  // matter, as the menu uses nothing else; differences in other fields leave the stored summaries
  // as they were.
  auto sameGroups = [&] {
    if (groups.size() != _groupSummaries.size()) return false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (groups[i].group.id != _groupSummaries[i].group.id ||
          groups[i].group.name != _groupSummaries[i].group.name) {
        return false;
      }
    }
    return true;
  };
  // Builds happen on every state change, so without this exit the bars would be replaced even
  // while the user has one open.
  if (sameGroups()) co_return;
  _groupSummaries = std::move(groups);
  rebuildMenuBars();
}

// Replaces all four bars. It reads _widthStatus and _groupSummaries, so callers store the new
// values before calling it.
void DevicesControl::rebuildMenuBars() {
  _barsBuiltForStatus = _widthStatus;
  // deleteLater() keeps an old bar until control is back in the event loop, while clearing the
  // list at once keeps menuBars() from returning a bar that is about to go.
  for (OrrinMenuBar* bar : _bars) bar->deleteLater();
  _bars.clear();
  static const int widths[] = {92, 92, 106, 110};
  for (int kind = 1; kind <= 4; ++kind) {
    // Kinds start at 1 and the table at 0, so kind 3 gets 106. In the compact state
    // _showOrrinMenuBar() ignores this width.
    OrrinMenuBar* bar = _showOrrinMenuBar(widths[kind - 1], kind);
    _barsBox->layout()->addWidget(bar);
    _bars << bar;
  }
}

// A refused action is not resumed after the login; the user has to trigger it again.
bool DevicesControl::requireLogin() {
  if (_container.read<UserDataNotifier>().state().isLoggedIn()) return true;
  device_actions::showLoginDialog();
  return false;
}

void DevicesControl::onClear() {
  if (!requireLogin()) return;
  device_actions::openDialog(&_container, QStringLiteral("devicesClearConfirmationDialog"));
}

void DevicesControl::onSelectAll() {
  if (!requireLogin()) return;
  const std::vector<Device>& panel = _container.read<DeviceDataNotifier>().state().selectedDevices;
  const OrderedIdSet& selection =
      _container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  // Only the unchecked state selects. With one of three phones selected the box is partial, and a
  // tap deselects the panel's phones instead of adding the other two.
  if (selectAllState() == Qt::Unchecked) {
    std::vector<Device> missing;
    for (const Device& device : panel) {
      if (!selection.contains(device.id.value_or(QString()))) missing.push_back(device);
    }
    startDetached(_container.read<DeviceManagerNotifier>().selectDevices(missing, true));
  } else {
    startDetached(_container.read<DeviceManagerNotifier>().selectDevices(panel, false));
  }
}

void DevicesControl::onInvert() {
  if (!requireLogin()) return;
  startDetached(_container.read<DeviceManagerNotifier>().invertSelectDevices());
}

// The numeric entries go straight to the selection, for instance "50" as 50; the custom one opens
// a dialog that asks for the number.
void DevicesControl::onFirstN(const QString& entry) {
  if (!requireLogin()) return;
  if (entry == QStringLiteral("自定义")) {
    device_actions::openDialog(&_container, QStringLiteral("deviceNumberInputDialog"));
    return;
  }
  startDetached(_container.read<DeviceManagerNotifier>().selectNumberDevices(entry.toLongLong()));
}

void DevicesControl::onSyncChanged(bool on) {
  if (!requireLogin()) return;
  ProviderContainer* container = &_container;
  // Switching off needs no check. Switching on acts on the selected phones, so it first goes
  // through _judgeAccessDevice(), which may wait for the user's answer.
  if (!on) {
    startDetached(container->read<DeviceManagerNotifier>().setSyncMode(false));
    return;
  }
  // The lambda captures nothing and takes its values as parameters, because parameters are copied
  // into the coroutine's frame, whereas captures live in the closure, which is destroyed when
  // onSyncChanged() returns while the task may still be suspended.
  auto switchOn = [](DevicesControl* self, ProviderContainer* container,
                     std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    auto judging = self->_judgeAccessDevice();
    const bool allowed = co_await std::move(judging);
    // The hint dialog can stay open for long, so the panel may be gone by now; in that case the
    // mode stays as it was.
    if (!allowed || !*alive) co_return;
    auto switching = container->read<DeviceManagerNotifier>().setSyncMode(true);
    co_await std::move(switching);
  };
  startDetached(switchOn(this, container, _alive));
}

void DevicesControl::onZoomChosen(const QString& level) {
  if (!requireLogin()) {
    scheduleBuild();  // the box shows the stored level again
    return;
  }
  // The level must be stored before the build runs, as build() takes the box's text and the tile
  // size from the settings. If the notifier's listener also asks for a build, the two requests
  // merge.
  _container.read<GlobalDataNotifier>().setPersistentData(QStringLiteral("zoomLevel"), level);
  scheduleBuild();
}
