#pragma once

// The order calls of the service API: submitting purchases and renewals, the payment address
// and state of an order, the order list and cancelling, and exchange codes.

#include <QCoroTask>
#include <QString>
#include <vector>

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/order_str_response.h"
#include "commons/network/model/order_submit_response.h"
#include "commons/network/model/request_exchangeone.h"
#include "commons/network/model/request_order_commit.h"
#include "commons/network/model/request_order_state.h"
#include "commons/network/model/request_order_str.h"
#include "commons/network/model/user_order_response.h"

namespace payment_module {

QCoro::Task<ApiResponse<OrderStrResponse>> orderStr(RequestOrderStr request);
QCoro::Task<ApiResponse<OrderSubmitResponse>> orderRenew(RequestOrderRenew request);
// Redeems exchange codes for new phones; the codes go as a JSON array, in the order given.
QCoro::Task<ApiResponse<BaseResponse>> exchange(std::vector<QString> codes);
QCoro::Task<ApiResponse<BaseResponse>> exchangeOne(RequestExchangeOne request);
QCoro::Task<ApiResponse<OrderSubmitResponse>> orderNewSubmit(RequestNewOrderCommit request);
QCoro::Task<ApiResponse<UserOrderResponse>> orderList();
// Cancels the order of that id (percent-encoded as one path segment).
QCoro::Task<ApiResponse<BaseResponse>> orderCancel(QString id);
QCoro::Task<ApiResponse<BaseResponse>> orderState(RequestOrderState request);
QCoro::Task<ApiResponse<BaseResponse>> getExchangedRecord(int pageNum, int pageSize);

}  // namespace payment_module
