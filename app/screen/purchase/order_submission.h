#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "commons/network/model/api_response.h"
#include "commons/network/model/order_str_response.h"
#include "commons/network/model/order_submit_response.h"

class ProviderContainer;

// The steps that the purchase page and the renewal confirmation share once the order request
// is sent: checking the order, asking for its payment string and opening the cashier.
namespace order_submission {

// What the cashier shows, in its order.
struct CashierInputs {
  int payTypeCode = 1;
  int orderKind = 0;  // 0 a new purchase, 1 a renewal
  QString packageName;
  int quantity = 0;
  double payableAmount = 0.0;
  int secondsToPay = 600;
  OrderStrResponse payment;
};

inline const QString cashierTag = QStringLiteral("cashierConfirmationDialog");

// The order of a submission answer; an answer without a record or with another code than 200
// throws an AppException "生成订单失败" (+ "：" and the trimmed message).
OrderData createdOrder(const ApiResponse<OrderSubmitResponse>& answer);

// Asks for the payment string of the order for the pay type (source "pc"); an answer without a
// record or with another code than 200 throws an AppException "获取支付参数失败" (+ "：" and the
// trimmed message).
QCoro::Task<OrderStrResponse> paymentString(std::optional<QString> orderNo, int payTypeCode);

// The order's seconds left to pay as a whole number, 600 when it has none.
int secondsToPay(const OrderData& order);

// Opens the cashier under "cashierConfirmationDialog" without waiting for it.
void openCashier(ProviderContainer& container, CashierInputs inputs);

// The steps after the order request: checks its answer, asks for the payment string with the
// pay type that `payTypeCode` gives at that moment, and opens the cashier with `order` (its
// kind, package, quantity and amount) completed by the pay type, the seconds to pay and the
// payment string. A failed step throws its AppException.
QCoro::Task<void> payAndOpenCashier(ProviderContainer* container,
                                    ApiResponse<OrderSubmitResponse> answer,
                                    std::function<int()> payTypeCode, CashierInputs order);

}  // namespace order_submission
