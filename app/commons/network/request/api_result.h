#pragma once

// The three ways an API module function reports its outcome. Only transport failures become
// results; any other error (a record that does not decode, say) reaches the caller.

#include <QCoroTask>

#include "commons/network/http/transport_error.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/json_reader.h"

namespace api_result {

// Writes the "Api Exception" entry of a failed call to the application log.
void logApiException(const AppException& failure);

// A completed response with the decoded record, or the error with the failure logged.
template <typename T, typename Decode>
QCoro::Task<ApiResponse<T>> response(QCoro::Task<Json> call, Decode decode) {
  Json body;
  try {
    body = co_await std::move(call);
  } catch (const HttpTransportException& failure) {
    logApiException(*failure.cause());
    co_return ApiResponse<T>::error(failure.cause());
  }
  co_return ApiResponse<T>::completed(decode(body));
}

// The decoded record itself; after a transport failure a record with code 500 and the
// failure's text as msg, and nothing logged.
template <typename Record, typename Decode>
QCoro::Task<Record> record(QCoro::Task<Json> call, Decode decode) {
  Json body;
  try {
    body = co_await std::move(call);
  } catch (const HttpTransportException& failure) {
    Record failed;
    failed.code = 500;
    failed.msg = failure.cause()->msg();
    co_return failed;
  }
  co_return decode(body);
}

// The envelope as a map, as received; a transport failure as in response().
QCoro::Task<ApiResponse<Json>> decodedMap(QCoro::Task<Json> call);

}  // namespace api_result
