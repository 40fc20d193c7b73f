#include "commons/network/http/http.h"

#include <QDateTime>

#include "commons/global.h"
#include "commons/network/http/client_headers.h"
#include "commons/network/http/session_end.h"
#include "commons/network/http/session_identity.h"

Http& Http::instance() {
  // Created on the GUI thread by start-up before the first request; lives with the process.
  static Http* http = new Http();
  return *http;
}

Http::Http() : _clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  _interceptors.push_back(std::make_unique<RequestInterceptor>());
  _interceptors.push_back(std::make_unique<ErrorInterceptor>());
  _interceptors.push_back(std::make_unique<NetCacheInterceptor>());
  _interceptors.push_back(std::make_unique<RetryOnConnectionChangeInterceptor>());
}

HttpHeaders Http::getAuthorizationHeader() const {
  return buildClientHeaders(currentClientIdentity(), _clock());
}

// GCC 12 destroys a temporary that is passed by value to a coroutine inside a co_await
// expression twice, so every such call is made in a statement of its own and then awaited.

QCoro::Task<Json> Http::get(QString url, Json params) {
  auto call = send(HttpRequest{"GET", url, std::move(params), nullptr, {}}, true);
  co_return co_await std::move(call);
}

QCoro::Task<Json> Http::post(QString url, Json data, Json params) {
  auto call = send(HttpRequest{"POST", url, std::move(params), std::move(data), {}}, true);
  co_return co_await std::move(call);
}

QCoro::Task<Json> Http::put(Json params) {
  auto call = send(
      HttpRequest{
          "PUT", apiUrl(QStringLiteral("/api/userProduct")), std::move(params), nullptr, {}},
      false);
  co_return co_await std::move(call);
}

QCoro::Task<Json> Http::send(HttpRequest request, bool checkEnvelope) {
  request.headers = getAuthorizationHeader();
  for (const auto& stage : _interceptors) stage->onRequest(request);

  std::optional<TransportError> failure;
  HttpResponse response;
  try {
    auto exchange = _transport.send(std::move(request));
    response = co_await std::move(exchange);
  } catch (const HttpTransportException& error) {
    failure = error.error();
  }
  if (failure) {
    for (const auto& stage : _interceptors) stage->onError(*failure);
    throw HttpTransportException(std::move(*failure));
  }
  for (const auto& stage : _interceptors) stage->onResponse(response);
  if (checkEnvelope) {
    auto sessionCheck = handleSessionEnd(response.data);
    co_await std::move(sessionCheck);
  }
  co_return std::move(response.data);
}

QCoro::Task<Json> HttpUtils::get(const QString& url, Json params) {
  return Http::instance().get(url, std::move(params));
}

QCoro::Task<Json> HttpUtils::post(const QString& url, Json data, Json params) {
  return Http::instance().post(url, std::move(data), std::move(params));
}

QCoro::Task<Json> HttpUtils::put(Json params) { return Http::instance().put(std::move(params)); }

QString apiUrl(const QString& path) { return Global::apiBase + path; }
