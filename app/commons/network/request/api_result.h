#pragma once

// The three ways an API module function reports its outcome. Only transport failures become
// results; any other error (a record that does not decode, say) reaches the caller.

#include <QCoroTask>
#include <type_traits>

#include "commons/network/http/transport_error.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/json_reader.h"
#include "commons/utils/off_thread.h"

namespace api_result {

// Answers whose "data" list has at least this many entries are decoded off the UI thread.
inline constexpr std::size_t kDecodeOnWorkerEntries = 1000;

// `decode(body)`, on a worker for a long list so the window keeps painting meanwhile; its
// error reaches the caller either way.
template <typename Decode>
QCoro::Task<std::invoke_result_t<Decode&, const Json&>> decodeRecord(Decode decode, Json body) {
  const auto data = body.is_object() ? body.find("data") : body.end();
  if (data == body.end() || !data->is_array() || data->size() < kDecodeOnWorkerEntries) {
    co_return decode(body);
  }
  auto decoding = offThread([decode, body = std::move(body)] { return decode(body); });
  co_return co_await std::move(decoding);
}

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
  auto decoding = decodeRecord(std::move(decode), std::move(body));
  T record = co_await std::move(decoding);
  co_return ApiResponse<T>::completed(std::move(record));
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
  auto decoding = decodeRecord(std::move(decode), std::move(body));
  co_return co_await std::move(decoding);
}

// The envelope as a map, as received; a transport failure as in response().
QCoro::Task<ApiResponse<Json>> decodedMap(QCoro::Task<Json> call);

}  // namespace api_result
