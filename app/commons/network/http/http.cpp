#include "commons/network/http/http.h"

#include <QDateTime>

#include "commons/global.h"
#include "commons/network/http/call_session.h"
#include "commons/network/http/client_headers.h"
#include "commons/network/http/session_end.h"
#include "commons/network/http/session_identity.h"

namespace {

// The code and msg of an answer that ended the session (its code is a number: sessionEndOf).
CallOfEndedSession::EndingAnswer endingAnswerOf(const Json& body) {
  CallOfEndedSession::EndingAnswer answer{.code = body.at("code").get<int>()};
  if (const auto msg = body.find("msg"); msg != body.end() && msg->is_string()) {
    answer.msg = QString::fromStdString(msg->get<std::string>());
  }
  return answer;
}

}  // namespace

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

// GCC 12 destroys temporaries of a co_await expression twice: the requests and the tasks are
// named before they are awaited.
QCoro::Task<Json> Http::get(QString url, Json params, std::shared_ptr<BodyReader> reader) {
  HttpRequest request{"GET", std::move(url), std::move(params), nullptr, {}, std::move(reader)};
  auto sending = send(std::move(request), true);
  co_return co_await std::move(sending);
}

QCoro::Task<Json> Http::post(QString url, Json data, Json params) {
  HttpRequest request{"POST", std::move(url), std::move(params), std::move(data), {}};
  auto sending = send(std::move(request), true);
  co_return co_await std::move(sending);
}

QCoro::Task<Json> Http::put(Json params) {
  HttpRequest request{
      "PUT", apiUrl(QStringLiteral("/api/userProduct")), std::move(params), nullptr, {}};
  auto sending = send(std::move(request), false);
  co_return co_await std::move(sending);
}

QCoro::Task<Json> Http::send(HttpRequest request, bool checkEnvelope) {
  request.headers = getAuthorizationHeader();
  const CallSession session = CallSession::now();
  for (const auto& stage : _interceptors) stage->onRequest(request);

  std::optional<TransportError> failure;
  HttpResponse response;
  try {
    auto sending = _transport.send(std::move(request));
    response = co_await std::move(sending);
  } catch (const HttpTransportException& error) {
    failure = error.error();
  }
  // Whatever came back, it came too late for the session it was asked in.
  if (session.ended()) throw CallOfEndedSession{};
  if (failure) {
    for (const auto& stage : _interceptors) stage->onError(*failure);
    throw HttpTransportException(std::move(*failure));
  }
  for (const auto& stage : _interceptors) stage->onResponse(response);
  if (checkEnvelope) {
    if (std::optional<SessionEnd> end = sessionEndOf(response.data)) {
      auto ending = endSession(std::move(*end));
      co_await std::move(ending);
      // The notice says why; the answer is the session's end, not the caller's. A request made
      // with no session (a login) still gets it, as there is no session of its own to end.
      if (session.held()) throw CallOfEndedSession{endingAnswerOf(response.data)};
    }
  }
  co_return std::move(response.data);
}

QCoro::Task<Json> HttpUtils::get(const QString& url, Json params,
                                 std::shared_ptr<BodyReader> reader) {
  return Http::instance().get(url, std::move(params), std::move(reader));
}

QCoro::Task<Json> HttpUtils::post(const QString& url, Json data, Json params) {
  return Http::instance().post(url, std::move(data), std::move(params));
}

QCoro::Task<Json> HttpUtils::put(Json params) { return Http::instance().put(std::move(params)); }

QString apiUrl(const QString& path) { return Global::apiBase + path; }
