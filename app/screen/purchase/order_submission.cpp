/*
 * Carries an answered order request through to an open cashier dialog. payAndOpenCashier runs the
 * steps in order: createdOrder checks the answer, paymentString makes a second request with the
 * order number, and openCashier shows the result. A refused answer leaves either check as an
 * AppException, so the later steps do not run and the caller has to handle it.
 */
#include "screen/purchase/order_submission.h"

#include <cmath>

#include "commons/network/app_exception.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/overlay_actions.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"

namespace order_submission {

namespace {

template <class Record>
bool succeeded(const std::optional<Record>& record) {
  return record && record->code == JsonNumber(200);
}

template <class Record>
[[noreturn]] void refuse(const std::optional<Record>& record, const QString& base) {
  // Stays empty when the answer has no record, no code or a code that toInt cannot give.
  std::optional<int> code;
  if (record && record->code) {
    if (const auto whole = record->code->toInt()) code = int(*whole);
  }
  throw AppException(code, overlay_actions::failureText(base, record ? record->msg : std::nullopt,
                                                        overlay_actions::fullWidthColon, true));
}

}  // namespace

OrderData createdOrder(const ApiResponse<OrderSubmitResponse>& answer) {
  if (!succeeded(answer.data)) refuse(answer.data, QStringLiteral("生成订单失败"));
  // An accepted answer without an order yields a default OrderData, not an exception.
  return answer.data->data.value_or(OrderData{});
}

QCoro::Task<OrderStrResponse> paymentString(std::optional<QString> orderNo, int payTypeCode) {
  RequestOrderStr request;
  request.orderNo = std::move(orderNo);
  request.payType = payTypeCode;
  request.source = QStringLiteral("pc");
  auto call = payment_module::orderStr(std::move(request));
  const ApiResponse<OrderStrResponse> answer = co_await std::move(call);
  if (!succeeded(answer.data)) refuse(answer.data, QStringLiteral("获取支付参数失败"));
  // The record exists here, as refuse does not return.
  co_return *answer.data;
}

int secondsToPay(const OrderData& order) {
  if (!order.timout) return 600;
  const double seconds = std::trunc(order.timout->toDouble());
  // Must precede the conversion to int, which is undefined for NaN and infinity. The fraction is
  // already cut, so 599.9 gives 599, and 3000000000 is clamped to 2147483647.
  if (!std::isfinite(seconds)) return 600;
  return int(std::clamp(seconds, double(INT32_MIN), double(INT32_MAX)));
}

void openCashier(ProviderContainer& container, CashierInputs inputs) {
  ProviderContainer* holder = &container;
  overlay_actions::show([holder, inputs] { return new CashierConfirmationDialog(*holder, inputs); },
                        cashierTag);
}

QCoro::Task<void> payAndOpenCashier(ProviderContainer* container,
                                    ApiResponse<OrderSubmitResponse> answer,
                                    std::function<int()> payTypeCode, CashierInputs order) {
  const OrderData created = createdOrder(answer);
  // Asked once, so the payment string and the cashier use the same pay type even if the selection
  // changes during the wait.
  order.payTypeCode = payTypeCode();
  auto ask = paymentString(created.orderNo, order.payTypeCode);
  order.payment = co_await std::move(ask);
  order.secondsToPay = secondsToPay(created);
  openCashier(*container, std::move(order));
}

}  // namespace order_submission
