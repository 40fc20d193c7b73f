#pragma once

#include <QCoroTask>

#include "commons/network/model/api_response.h"
#include "commons/network/model/response/purchase/goods_response_data.h"

namespace purchase_module {

// The goods catalogue of the PC client: suppliers, products, categories and SKUs.
QCoro::Task<ApiResponse<GoodsInfoResponse>> getGoodsInfo();

}  // namespace purchase_module
