#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "commons/network/http/http_request.h"
#include "commons/network/http/http_transport.h"
#include "commons/network/http/interceptors.h"
#include "commons/network/model/json_reader.h"

// The one HTTP client of the application. Every request carries the client headers, built
// afresh for it, and runs through the interceptor chain; a transport failure leaves as an
// HttpTransportException whose cause is the AppException to show. GET and POST answers are
// checked for the envelope codes by which the server ends a session (113 and 401). A call sent
// in a session that its answer ended, or that ended before its outcome came, throws
// CallOfEndedSession in place of that outcome (call_session.h); only the call whose own answer
// ended the session learns that answer's code and msg.
class Http {
 public:
  static Http& instance();

  // Coroutine parameters are taken by value: they must outlive the caller's arguments.
  // `reader`, when given, reads a long answer's body in place of the JSON parse.
  QCoro::Task<Json> get(QString url, Json params = nullptr,
                        std::shared_ptr<BodyReader> reader = nullptr);
  QCoro::Task<Json> post(QString url, Json data = nullptr, Json params = nullptr);
  // PUT of the API base + "/api/userProduct" with `params` as the query and no body; its
  // answer's envelope is not checked for the codes that end the session.
  QCoro::Task<Json> put(Json params);

  // The client headers of a request made now.
  HttpHeaders getAuthorizationHeader() const;

  // For tests: shorter time-outs and a fixed request date.
  void setTimeouts(HttpTimeouts timeouts) { _transport.setTimeouts(timeouts); }
  void setClock(std::function<std::int64_t()> millisecondsSinceEpoch) {
    _clock = std::move(millisecondsSinceEpoch);
  }

 private:
  Http();
  QCoro::Task<Json> send(HttpRequest request, bool checkEnvelope);

  HttpTransport _transport;
  std::vector<std::unique_ptr<Interceptor>> _interceptors;
  std::function<std::int64_t()> _clock;
};

// The facade through which the API modules reach the service.
class HttpUtils {
 public:
  static QCoro::Task<Json> get(const QString& url, Json params = nullptr,
                               std::shared_ptr<BodyReader> reader = nullptr);
  static QCoro::Task<Json> post(const QString& url, Json data = nullptr, Json params = nullptr);
  static QCoro::Task<Json> put(Json params);
};

// The configured API base followed by a path that begins with "/api/".
QString apiUrl(const QString& path);
