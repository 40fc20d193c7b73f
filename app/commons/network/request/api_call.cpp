/*
 * Resolves API paths to full addresses with apiUrl() and passes the requests to HttpUtils.
 */
#include "commons/network/request/api_call.h"

#include "commons/network/http/http.h"

namespace api_call {

QCoro::Task<Json> get(const QString& path, Json query) {
  return HttpUtils::get(apiUrl(path), std::move(query));
}

QCoro::Task<Json> postBody(const QString& path, Json body) {
  return HttpUtils::post(apiUrl(path), std::move(body));
}

QCoro::Task<Json> postQuery(const QString& path, Json query) {
  // The null fills the body's place, so the map goes out as the query.
  return HttpUtils::post(apiUrl(path), nullptr, std::move(query));
}

}  // namespace api_call
