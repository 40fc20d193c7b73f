#pragma once

// The requests of the API modules, by path under the configured API base ("/api/...").

#include <QCoroTask>
#include <QString>

#include "commons/network/http/http.h"
#include "commons/network/model/json_reader.h"
#include "commons/network/request/api_result.h"

namespace api_call {

// GET with an optional query map; the answer as received.
QCoro::Task<Json> get(const QString& path, Json query = nullptr);
// POST with a JSON body (a map or a list) and no query.
QCoro::Task<Json> postBody(const QString& path, Json body);
// POST with a query map and no body.
QCoro::Task<Json> postQuery(const QString& path, Json query);

// One call in form 1: the answer decoded by Record::fromJson into a completed ApiResponse, a
// transport failure logged and returned as the error. Decoding errors reach the caller.
// `reader`, when given, reads a long answer's body first (see BodyReader).
template <typename Record>
QCoro::Task<ApiResponse<Record>> getRecord(const QString& path, Json query = nullptr,
                                           std::shared_ptr<BodyReader> reader = nullptr) {
  return api_result::response<Record>(
      HttpUtils::get(apiUrl(path), std::move(query), std::move(reader)), &Record::fromJson);
}

template <typename Record>
QCoro::Task<ApiResponse<Record>> postRecord(const QString& path, Json body, Json query = nullptr) {
  return api_result::response<Record>(
      HttpUtils::post(apiUrl(path), std::move(body), std::move(query)), &Record::fromJson);
}

}  // namespace api_call
