/*
 * Fetches the goods catalogue with one parameterless GET and has GoodsInfoResponse::fromJson
 * decode the reply into the ApiResponse handed back.
 */
#include "commons/network/request/utils/purchase_module.h"

#include "commons/network/request/api_call.h"
#include "commons/network/request/api_result.h"

namespace purchase_module {

QCoro::Task<ApiResponse<GoodsInfoResponse>> getGoodsInfo() {
  return api_result::response<GoodsInfoResponse>(
      api_call::get(QStringLiteral("/api/goods/v3/goods/allInfoCategoryPC")),
      &GoodsInfoResponse::fromJson);
}

}  // namespace purchase_module
