#pragma once

// One API call in form 1: the request through HttpUtils to the API base and `path`, the answer
// decoded by Record::fromJson into a completed ApiResponse, a transport failure logged and
// returned as the error. Decoding errors reach the caller.

#include <QCoroTask>
#include <QString>

#include "commons/network/http/http.h"
#include "commons/network/request/api_result.h"

namespace api_call {

template <typename Record>
QCoro::Task<ApiResponse<Record>> get(const QString& path, Json query = nullptr) {
  return api_result::response<Record>(HttpUtils::get(apiUrl(path), std::move(query)),
                                      &Record::fromJson);
}

template <typename Record>
QCoro::Task<ApiResponse<Record>> post(const QString& path, Json body, Json query = nullptr) {
  return api_result::response<Record>(
      HttpUtils::post(apiUrl(path), std::move(body), std::move(query)), &Record::fromJson);
}

}  // namespace api_call
