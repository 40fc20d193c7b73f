/*
 * Builds the purchase page around the state of DevicePurchaseNotifier. The lists, the stepper and
 * the submission all work on that notifier, and each change of it comes back through the
 * subscription to refresh(), which updates the quantity and the amount. The submit button runs
 * _submit, which covers the page with the loading overlay while submitOrder creates the order and
 * hands the answer to order_submission::payAndOpenCashier.
 */
#include "screen/purchase/page/purchase_device.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_purchase.h"
#include "provider/provider_container.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/commons/number_widget.h"
#include "screen/purchase/order_submission.h"
#include "screen/purchase/page/purchase_bottom_bar.h"
#include "screen/purchase/widget/amount_text.h"
#include "screen/purchase/widget/category_list.h"
#include "screen/purchase/widget/feature_list.h"
#include "screen/purchase/widget/pay_type_list.h"
#include "screen/purchase/widget/sku_list_widget.h"
#include "screen/purchase/widget/spu_list.h"

namespace {

// Takes the container and not the page, so the order can go on after the page is gone; the
// container has to outlive it.
QCoro::Task<void> submitOrder(ProviderContainer* container) {
  DevicePurchaseNotifier& notifier = container->read<DevicePurchaseNotifier>();
  // The state is copied, so a change of quantity during the request does not alter what the
  // cashier is given. The package name, quantity and amount below come from the same copy as the
  // request.
  const DevicePurchaseState state = notifier.state();
  const SkuList* sku = state.sku();
  RequestNewOrderCommit request;
  request.skuId = sku != nullptr ? sku->id : std::nullopt;
  request.cloudDeviceCategoryId = state.categoryId;
  request.amount = state.purchaseNumber;
  request.isApp = 2;
  auto submit = payment_module::orderNewSubmit(std::move(request));
  ApiResponse<OrderSubmitResponse> answer = co_await std::move(submit);

  order_submission::CashierInputs order;
  order.orderKind = 0;
  order.packageName = sku != nullptr ? sku->nickName.value_or(QString()) : QString();
  order.quantity = state.purchaseNumber;
  order.payableAmount = state.totalAmount() - 0.0;
  auto pay = order_submission::payAndOpenCashier(
      container, std::move(answer),
      [container] { return container->read<DevicePurchaseNotifier>().state().payTypeCode; },
      std::move(order));
  co_await std::move(pay);
}

}  // namespace

PurchaseDevice::PurchaseDevice(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  DevicePurchaseNotifier& notifier = container.read<DevicePurchaseNotifier>();
  // The load is not awaited, so the page is built with the state at hand; its result arrives later
  // through the subscription.
  startDetached(notifier.syncGoodsInfo());

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(12);

  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("purchaseCard"));
  card->setStyleSheet(QStringLiteral("#purchaseCard { background: white; border-radius: 10px; }"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(0);
  _spuList = new SpuList(container, 80, card);
  cardColumn->addWidget(_spuList);
  auto* scroll = new QScrollArea(card);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* lists = new QWidget();
  lists->setStyleSheet(QStringLiteral("background: white;"));
  auto* listColumn = new QVBoxLayout(lists);
  listColumn->setContentsMargins(24, 20, 24, 20);
  listColumn->setSpacing(0);
  listColumn->addWidget(new FeatureList(container, lists));
  listColumn->addWidget(new GameList(container, lists));
  listColumn->addWidget(new CategoryList(container, lists));
  listColumn->addWidget(new SkuListWidget(container, SkuListType::purchase, lists));
  _payTypes = new PayTypeList(
      container,
      [holder = &container] {
        return holder->read<DevicePurchaseNotifier>().state().sku() != nullptr;
      },
      lists);
  listColumn->addWidget(_payTypes);
  listColumn->addStretch(1);
  // The layout is set on lists before this call, as QScrollArea requires. lists was created
  // without a parent and belongs to the scroll area from here on.
  scroll->setWidget(lists);
  cardColumn->addWidget(scroll, 1);
  page->addWidget(card, 1);

  const DevicePurchaseState& state = notifier.state();
  ProviderContainer* holder = &container;
  // The stepper writes each new value into the notifier and does not touch the amount itself; the
  // amount follows through refresh().
  _stepper = new NumberWidget(
      state.purchaseNumber,
      [holder](int value) { holder->read<DevicePurchaseNotifier>().setPurchaseNumber(value); }, 0,
      9999, 150, 36);
  _amount = new AmountText(QString(), 0.0, QString(), {});
  _submitButton = new LinearGradientButton(QStringLiteral("提交订单"), {Qt::white, 16, true}, 182,
                                           40, 20, [this] { startDetached(_submit()); });
  page->addWidget(
      new PurchaseBottomBar(QStringLiteral("购买数量："), _stepper, _amount, _submitButton, this));

  _subscription = notifier.listen([this](const DevicePurchaseState&) { refresh(); });
  // The subscription reports later changes only, and the amount was created as an empty 0.0, so
  // the first values are set by hand.
  refresh();
}

PurchaseDevice::~PurchaseDevice() = default;

void PurchaseDevice::refresh() {
  const DevicePurchaseState& state = _container.read<DevicePurchaseNotifier>().state();
  _stepper->setStartValue(state.purchaseNumber);
  _amount->setAmount(goods_choice::currencySymbol(state.sku()), state.payableAmount());
}

// Uses no member after the co_await, so the page may be destroyed while the order is under way.
// closeLoading is reached only if the awaited task ends without an exception, so reportingFailures
// has to stay around submitOrder, or a failure would leave the overlay open.
QCoro::Task<void> PurchaseDevice::_submit() {
  ProviderContainer* container = &_container;
  overlay_actions::showLoading(QStringLiteral("正在生成订单..."));
  auto step = overlay_actions::reportingFailures(submitOrder(container));
  co_await std::move(step);
  overlay_actions::closeLoading();
}

// Paints nothing on purpose: the card and the bottom bar draw their own white backgrounds, and the
// gap of 12 between them shows what lies behind the page.
void PurchaseDevice::paintEvent(QPaintEvent*) {}
