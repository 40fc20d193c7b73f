#include "commons/network/request/utils/payment_module.h"

#include <QUrl>

#include "commons/network/model/json_fields.h"
#include "commons/network/request/api_call.h"
#include "commons/network/request/api_result.h"

namespace payment_module {

namespace {

using api_call::get;
using api_call::postBody;
using api_call::postQuery;

template <typename Record>
QCoro::Task<ApiResponse<Record>> decoded(QCoro::Task<Json> call) {
  return api_result::response<Record>(std::move(call), &Record::fromJson);
}

}  // namespace

QCoro::Task<ApiResponse<OrderStrResponse>> orderStr(RequestOrderStr request) {
  return decoded<OrderStrResponse>(postQuery("/api/order/getOrderStr", request.toJson()));
}

QCoro::Task<ApiResponse<OrderSubmitResponse>> orderRenew(RequestOrderRenew request) {
  return decoded<OrderSubmitResponse>(postBody("/api/v2/order/submitRenewal", request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> exchange(std::vector<QString> codes) {
  return decoded<BaseResponse>(postBody("/api/productCode/exchangeBuy",
                                        json_fields::write(std::optional(std::move(codes)))));
}

QCoro::Task<ApiResponse<BaseResponse>> exchangeOne(RequestExchangeOne request) {
  return decoded<BaseResponse>(postBody("/api/productCode/exchangeRenewal", request.toJson()));
}

QCoro::Task<ApiResponse<OrderSubmitResponse>> orderNewSubmit(RequestNewOrderCommit request) {
  return decoded<OrderSubmitResponse>(postBody("/api/v2/order/submitBuy", request.toJson()));
}

QCoro::Task<ApiResponse<UserOrderResponse>> orderList() {
  return decoded<UserOrderResponse>(get(QStringLiteral("/api/order/list")));
}

QCoro::Task<ApiResponse<BaseResponse>> orderCancel(QString id) {
  // The id is one path segment: a "/" or "?" in it cannot reach another address.
  const QString path =
      QStringLiteral("/api/order/cancel/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
  return decoded<BaseResponse>(get(path));
}

QCoro::Task<ApiResponse<BaseResponse>> orderState(RequestOrderState request) {
  return decoded<BaseResponse>(postQuery("/api/order/getOrderState", request.toJson()));
}

QCoro::Task<ApiResponse<BaseResponse>> getExchangedRecord(int pageNum, int pageSize) {
  return decoded<BaseResponse>(get(QStringLiteral("/api/productCode/list"),
                                   Json{{"pageNum", pageNum}, {"pageSize", pageSize}}));
}

}  // namespace payment_module
