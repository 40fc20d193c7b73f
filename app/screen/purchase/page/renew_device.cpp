/*
 * Loads the account's devices and then shows either an empty notice or the renewal page with
 * device tree, packages and bottom bar. The constructor builds only the loading and empty views;
 * _loadDevices ends in showLoaded, which creates the rest when there are devices. From then on a
 * change in the tree rebuilds the packages, while changes in the renewal or purchase state only
 * refresh the count and the amount. Submitting opens a confirmation dialog and creates no order
 * here.
 */
#include "screen/purchase/page/renew_device.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "commons/detached_task.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/asset_image.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_purchase.h"
#include "provider/device_renew.h"
#include "provider/provider_container.h"
#include "provider/purchase_services.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/dialog/confirmation/devices_renew_confirmation_dialog.h"
#include "screen/purchase/page/purchase_bottom_bar.h"
#include "screen/purchase/widget/amount_text.h"
#include "screen/purchase/widget/feature_list.h"
#include "screen/purchase/widget/pay_type_list.h"
#include "screen/purchase/widget/sku_list_widget.h"

// The stretches above and below keep picture and text in the middle at any height. The parent owns
// the returned widget.
QWidget* noDevicesHint(const QString& text, QWidget* parent) {
  auto* hint = new QWidget(parent);
  auto* column = new QVBoxLayout(hint);
  column->addStretch(1);
  column->addWidget(
      new AssetImage(QStringLiteral("assets/images/no_devices.png"), QSize(80, 80), hint), 0,
      Qt::AlignHCenter);
  auto* label = new QLabel(text, hint);
  label->setFont(varnoFont(14));
  label->setStyleSheet(QStringLiteral("color: #999999;"));
  label->setObjectName(QStringLiteral("hintText"));
  column->addWidget(label, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return hint;
}

RenewDevice::RenewDevice(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget(this);
  page->addWidget(_stack);

  _loadingView = new QWidget(_stack);
  auto* centre = new QVBoxLayout(_loadingView);
  centre->addWidget(
      new VarnoCircularProgress(80, QColor::fromRgba(VarnoColors::accent), 4, _loadingView), 0,
      Qt::AlignCenter);
  _emptyView = new QWidget(_stack);
  _emptyView->setObjectName(QStringLiteral("renewEmpty"));
  _emptyView->setStyleSheet(
      QStringLiteral("#renewEmpty { background: white; border-radius: 10px; }"));
  auto* emptyColumn = new QVBoxLayout(_emptyView);
  emptyColumn->addWidget(noDevicesHint(QStringLiteral("您还没有云手机哦～"), _emptyView));
  _stack->addWidget(_loadingView);
  _stack->addWidget(_emptyView);
  _stack->setCurrentWidget(_loadingView);

  // The coroutine runs at once up to its first suspension, so it could reach showLoaded before the
  // constructor ends. The stack and its two views therefore have to exist before this line.
  startDetached(_loadDevices());
  DevicePurchaseNotifier& purchase = container.read<DevicePurchaseNotifier>();
  const GoodsCatalogue& goods = purchase.state().goods;
  // The catalogue is fetched only when it is null or empty; one that is already loaded is used
  // again.
  if (!goods || goods->empty()) startDetached(purchase.syncGoodsInfo());
  // After the first frame: the tree in its renewal mode, emptied.
  const QPointer<RenewDevice> self = this;
  QTimer::singleShot(0, this, [self] {
    if (self)
      self->_container.read<PurchaseServices>().setDeviceTreeType(DeviceTreeType::renewal, true);
  });
}

RenewDevice::~RenewDevice() = default;

// Loading goes before the other tests. After that a failed load and an account without devices
// both give the empty view, and only a load without an error and with at least one device gives
// the devices view.
RenewDevice::View RenewDevice::view() const {
  if (_loading) return View::loading;
  return !_error && !_devices.empty() ? View::devices : View::empty;
}

QCoro::Task<void> RenewDevice::_loadDevices() {
  const QPointer<RenewDevice> self = this;
  try {
    auto load = _container.read<PurchaseServices>().getDevicesInGroup();
    std::vector<Device> devices = co_await std::move(load);
    if (self) self->_devices = std::move(devices);
  } catch (const std::exception& error) {
    // The error is kept and not passed on, so a failed load still reaches showLoaded below and the
    // progress circle does not stay for good.
    if (self) self->_error = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  // Has to come before showLoaded, because view() answers loading while the flag is set and the
  // empty view would be shown even with devices.
  _loading = false;
  showLoaded();
}

// Meant to run once, at the end of the load: each run with devices adds another view to the stack
// and replaces the member pointers.
void RenewDevice::showLoaded() {
  if (view() != View::devices) {
    _stack->setCurrentWidget(_emptyView);
    return;
  }
  _devicesView = new QWidget(_stack);
  auto* column = new QVBoxLayout(_devicesView);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* card = new QWidget(_devicesView);
  card->setObjectName(QStringLiteral("renewCard"));
  card->setStyleSheet(QStringLiteral("#renewCard { background: white; border-radius: 10px; }"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* left = new QWidget(card);
  left->setFixedWidth(380);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(20, 16, 12, 16);
  auto* title = new QLabel(QStringLiteral("请选择续费云机"), left);
  title->setFont(varnoFont(16, QFont::Bold));
  leftColumn->addWidget(title);
  PurchaseServices& services = _container.read<PurchaseServices>();
  if (QWidget* tree = services.buildDeviceTree(DeviceTreeType::renewal)) {
    tree->setParent(left);
    leftColumn->addWidget(tree, 1);
  } else {
    leftColumn->addStretch(1);
  }
  row->addWidget(left);

  _right = new QStackedWidget(card);
  _hint = noDevicesHint(QStringLiteral("请在左侧列表选择云机～"), _right);
  auto* scroll = new QScrollArea(_right);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  _packages = new QWidget();
  _packageColumn = new QVBoxLayout(_packages);
  _packageColumn->setContentsMargins(24, 20, 24, 20);
  // The column is still empty here; rebuildPackages fills it later, and setWidgetResizable lets
  // the content take the width of the scroll area.
  scroll->setWidget(_packages);
  // The order matters: the hint is index 0 and the scroll area index 1, which rebuildPackages
  // selects by number.
  _right->addWidget(_hint);
  _right->addWidget(scroll);
  row->addWidget(_right, 1);
  column->addWidget(card, 1);

  _count = new QLabel();
  _count->setFont(varnoFont(16, QFont::Bold));
  _count->setStyleSheet(QStringLiteral("color: #5F2FF9;"));
  _amount = new AmountText(QString(), 0.0, QString(), {});
  _submitButton = new LinearGradientButton(QStringLiteral("提交订单"), {Qt::white, 16, true}, 182,
                                           40, 20, [this] { _submit(); });
  column->addWidget(new PurchaseBottomBar(QStringLiteral("已选择数量："), _count, _amount,
                                          _submitButton, _devicesView));
  _stack->addWidget(_devicesView);
  _stack->setCurrentWidget(_devicesView);

  // The listeners use _count, _amount, _right and _packageColumn, so they are added only after all
  // of these exist.
  _renewSubscription =
      _container.read<DeviceRenewNotifier>().listen([this](const DeviceRenewState&) { refresh(); });
  // The packages also follow the catalogue, which may arrive after phones were ticked.
  _purchaseSubscription = _container.read<DevicePurchaseNotifier>().listen(
      [this](const DevicePurchaseState&) { refresh(); });
  _treeSubscription = services.listenDeviceTree([this] {
    rebuildPackages();
    refresh();
  });
  // Phones may have been ticked before the listeners were added, so the first state is applied by
  // hand.
  rebuildPackages();
  refresh();
}

bool RenewDevice::showsPackages() const {
  // _right is created in showLoaded, so the null test covers calls made during the load or with
  // the empty view.
  return _right != nullptr && _right->currentWidget() != _hint;
}

// Empties the column and fills it again from the selection. With no phone ticked it stays empty
// behind the hint; otherwise new feature, package and payment lists are made.
void RenewDevice::rebuildPackages() {
  while (QLayoutItem* item = _packageColumn->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater acts only once control is back in the event loop, so the old widget is hidden
      // now to keep it from showing among the new ones. Waiting also matters when the rebuild was
      // started from one of these widgets.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over the item, and deleting it does not delete its widget. A stretch has no
    // widget, so for it this is the whole cleanup.
    delete item;
  }
  if (_container.read<PurchaseServices>().selectedTreeDevices().empty()) {
    _right->setCurrentWidget(_hint);
    return;
  }
  ProviderContainer* holder = &_container;
  _packageColumn->addWidget(new FeatureList(_container, _packages));
  _packageColumn->addWidget(new SkuListWidget(_container, SkuListType::renew, _packages));
  _packageColumn->addWidget(new PayTypeList(
      _container, [holder] { return holder->read<DeviceRenewNotifier>().state().sku() != nullptr; },
      _packages));
  _packageColumn->addStretch(1);
  _right->setCurrentIndex(1);
}

void RenewDevice::refresh() {
  const DeviceRenewState& state = _container.read<DeviceRenewNotifier>().state();
  // The count comes from the renewal state and not from the tree directly, so it changes together
  // with the amount below.
  _count->setText(QString::number(state.purchaseNumber()));
  _amount->setAmount(goods_choice::currencySymbol(state.sku()), state.payableAmount());
}

// Hands over a factory, so the dialog is created by overlay_actions. It captures the container and
// not the page, which leaves the dialog independent of the page's lifetime.
void RenewDevice::_submit() {
  ProviderContainer* holder = &_container;
  overlay_actions::show([holder] { return new DevicesRenewConfirmationDialog(*holder); },
                        DevicesRenewConfirmationDialog::tag);
}
