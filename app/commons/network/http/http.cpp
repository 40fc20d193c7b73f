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

// Plain functions, not coroutines: GCC 12 mishandles a brace-initialised temporary in a co_await
// operand (the request's query was freed while the transport still held it).
QCoro::Task<Json> Http::get(QString url, Json params) {
  return send(HttpRequest{"GET", std::move(url), std::move(params), nullptr, {}}, true);
}

QCoro::Task<Json> Http::post(QString url, Json data, Json params) {
  return send(HttpRequest{"POST", std::move(url), std::move(params), std::move(data), {}}, true);
}

QCoro::Task<Json> Http::put(Json params) {
  return send(
      HttpRequest{
          "PUT", apiUrl(QStringLiteral("/api/userProduct")), std::move(params), nullptr, {}},
      false);
}

QCoro::Task<Json> Http::send(HttpRequest request, bool checkEnvelope) {
  request.headers = getAuthorizationHeader();
  for (const auto& stage : _interceptors) stage->onRequest(request);

  std::optional<TransportError> failure;
  HttpResponse response;
  try {
    response = co_await _transport.send(std::move(request));
  } catch (const HttpTransportException& error) {
    failure = error.error();
  }
  if (failure) {
    for (const auto& stage : _interceptors) stage->onError(*failure);
    throw HttpTransportException(std::move(*failure));
  }
  for (const auto& stage : _interceptors) stage->onResponse(response);
  if (checkEnvelope) co_await handleSessionEnd(response.data);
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
