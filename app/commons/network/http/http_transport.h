#pragma once

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <chrono>

#include "commons/network/http/http_request.h"
#include "commons/network/http/transport_error.h"

// Sends requests over Qt Network on the GUI thread's event loop. Certificates are checked
// against the system's roots and the host name. A request that is not connected within the
// connect time-out, or receives nothing for the idle time-out, fails instead of hanging.
// Redirects are followed (at most five); "Authorization" survives a redirect only while it
// stays on the same HTTPS origin.
struct HttpTimeouts {
  std::chrono::milliseconds connect{15'000};  // until the request has been sent
  std::chrono::milliseconds idle{60'000};     // without any byte received after that
};

class HttpTransport {
 public:
  using Timeouts = HttpTimeouts;
  static constexpr int kMaxRedirects = 5;

  explicit HttpTransport(Timeouts timeouts = {});

  // The response for a status from 200 to 299; any failure is thrown as an
  // HttpTransportException whose error has no cause yet (the interceptors add it).
  QCoro::Task<HttpResponse> send(HttpRequest request);

  void setTimeouts(Timeouts timeouts) { _timeouts = timeouts; }

 private:
  Timeouts _timeouts;
  QNetworkAccessManager _manager;
};

// Removes every address from a transport's message: they can carry secrets in their queries.
QString stripAddresses(const QString& text);
