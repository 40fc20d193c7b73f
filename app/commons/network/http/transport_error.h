#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

class AppException;

// A failed HTTP exchange, as the transport reports it and the interceptors rewrite it.
struct TransportError {
  // The ordinal of each kind is the code of the application error made from it.
  enum class Kind {
    connectionTimeout = 0,
    sendTimeout = 1,
    receiveTimeout = 2,
    badCertificate = 3,
    badResponse = 4,  // the server answered with a status outside 200 to 299
    cancelled = 5,
    connectionError = 6,  // opening the connection failed
    other = 7,
  };

  Kind kind = Kind::other;
  std::optional<int> status;          // the response's status, when the server answered
  std::optional<QString> statusText;  // the response's reason phrase, when there is one
  QString message;                    // the transport's own description, free of addresses
  QString method;
  QString url;  // for diagnostics only; may hold secrets in its query, never shown or logged
  std::shared_ptr<const AppException> cause;  // set by the error interceptor
};

// The error that leaves the HTTP client when a request failed; callers read its cause.
class HttpTransportException : public std::exception {
 public:
  explicit HttpTransportException(TransportError error);
  const TransportError& error() const { return _error; }
  // The application error made from the failure (never null once the chain has run).
  const std::shared_ptr<const AppException>& cause() const { return _error.cause; }
  const char* what() const noexcept override { return _what.c_str(); }

 private:
  TransportError _error;
  std::string _what;
};
