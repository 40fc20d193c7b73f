#include "commons/network/request/api_result.h"

#include "commons/log/brix_logs.h"

namespace api_result {

void logApiException(const AppException& failure) {
  BrixLogs::error(QStringLiteral("Api Exception"), failure.toString());
}

QCoro::Task<ApiResponse<Json>> decodedMap(QCoro::Task<Json> call) {
  return response<Json>(std::move(call), [](const Json& body) { return body; });
}

}  // namespace api_result
