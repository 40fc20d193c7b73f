/*
 * Turns the phones ticked in the device tree and the chosen package into a renewal order once the
 * user agrees. _confirm() puts up the loading notice, runs submitRenewal() inside
 * reportingFailures() and then takes down both the dialog and the notice. submitRenewal() reads
 * ids, package and price from the providers, sends the order and hands the answer to
 * payAndOpenCashier() together with what the cashier is to display.
 */
#include "screen/dialog/confirmation/devices_renew_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/device_renew.h"
#include "provider/provider_container.h"
#include "provider/purchase_services.h"
#include "screen/purchase/order_submission.h"

namespace {

// Takes the container rather than the dialog, so it does not depend on the dialog still existing
// after a wait. The container itself must outlive the whole order.
QCoro::Task<void> submitRenewal(ProviderContainer* container) {
  std::vector<QString> ids;
  for (const Device& device : container->read<PurchaseServices>().selectedTreeDevices()) {
    // Phones without an id are left out of the request and of the quantity: three ticked with one
    // lacking an id gives a quantity of 2.
    if (device.id) ids.push_back(*device.id);
  }
  // A copy, so that package and price come from the same moment and stay as they were while the
  // request is under way.
  const DeviceRenewState state = container->read<DeviceRenewNotifier>().state();
  const SkuList* sku = state.sku();
  // With no package chosen, both the id and the name stay empty.
  const std::optional<QString> skuId = sku != nullptr ? sku->id : std::nullopt;
  const QString packageName = sku != nullptr ? sku->nickName.value_or(QString()) : QString();
  const double payable = state.totalAmount() - 0.0;

  RequestOrderRenew request;
  request.skuId = skuId;
  // Copied and not moved, because ids.size() is still needed after the wait for the quantity.
  request.userProductIds = ids;
  auto submit = payment_module::orderRenew(std::move(request));
  ApiResponse<OrderSubmitResponse> answer = co_await std::move(submit);

  order_submission::CashierInputs order;
  order.orderKind = 1;
  order.packageName = packageName;
  order.quantity = int(ids.size());
  order.payableAmount = payable;
  // The payment type is passed as a function, so it is read when payAndOpenCashier() calls it and
  // not when the order is sent.
  auto pay = order_submission::payAndOpenCashier(
      container, std::move(answer),
      [container] { return container->read<DeviceRenewNotifier>().state().payTypeCode; },
      std::move(order));
  co_await std::move(pay);
}

}  // namespace

DevicesRenewConfirmationDialog::DevicesRenewConfirmationDialog(ProviderContainer& container,
                                                               QWidget* parent)
    : VarnoDialogBox(380, 220, new QWidget(),
                     {.title = QStringLiteral("确认续费"),
                      .titleHeight = 40,
                      .onClose = [] { overlay_actions::dismiss(tag); }}),
      _container(container) {
  if (parent != nullptr) setParent(parent);
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(16);
  auto* text =
      new QLabel(QStringLiteral("您选择的所有设备，将续费为当前选择的套餐类型，请确定是否以当前套"
                                "餐进行续费！"),
                 body);
  text->setWordWrap(true);
  text->setFont(varnoFont(14));
  text->setStyleSheet(QStringLiteral("color: #333333;"));
  column->addWidget(text, 1);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(16);
  buttons->addStretch(1);
  _cancel = new VarnoTextButton(QStringLiteral("取消"),
                                {.onPressed = [] { overlay_actions::dismiss(tag); },
                                 .type = ButtonType::normal,
                                 .width = 88,
                                 .height = 32},
                                body);
  _confirmButton = new VarnoTextButton(
      QStringLiteral("确定"),
      {.onPressedAsync = [this] { return _confirm(); }, .width = 88, .height = 32}, body);
  buttons->addWidget(_cancel);
  buttons->addWidget(_confirmButton);
  column->addLayout(buttons);
}

QCoro::Task<void> DevicesRenewConfirmationDialog::_confirm() {
  ProviderContainer* container = &_container;
  overlay_actions::showLoading(QStringLiteral("正在生成订单..."));
  auto step = overlay_actions::reportingFailures(submitRenewal(container));
  // After this wait only the static tag is used and no member, so the remaining steps work even if
  // the dialog has been destroyed meanwhile.
  co_await std::move(step);
  overlay_actions::dismiss(tag);
  overlay_actions::closeLoading();
}
