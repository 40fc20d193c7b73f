#pragma once

#include "commons/network/http/http_request.h"
#include "commons/network/http/transport_error.h"

// One stage of the HTTP client's chain. Each hook changes its item in place; the client hands
// the item to the stages in their order.
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual void onRequest(HttpRequest& request) {}
  virtual void onResponse(HttpResponse& response) {}
  virtual void onError(TransportError& error) {}
};

// Every request goes out as JSON, a GET without a body included.
class RequestInterceptor : public Interceptor {
 public:
  void onRequest(HttpRequest& request) override;
};

// Turns every transport failure into an application error: the failure becomes the kind
// "other" with no text of its own and the AppException as its cause.
class ErrorInterceptor : public Interceptor {
 public:
  void onError(TransportError& error) override;
};

// Keeps no cache: requests and responses pass unchanged.
class NetCacheInterceptor : public Interceptor {};

// Would retry a request that failed on a socket error once the connectivity changes. The error
// interceptor before it has replaced every cause by an application error, so no failure ever
// qualifies and every error passes unchanged; the stage keeps its place in the chain only.
class RetryOnConnectionChangeInterceptor : public Interceptor {};
