/*
 * Labels requests as JSON and wraps transport failures in application errors.
 */
#include "commons/network/http/interceptors.h"

#include "commons/network/app_exception.h"

void RequestInterceptor::onRequest(HttpRequest& request) {
  request.setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
}

void ErrorInterceptor::onError(TransportError& error) {
  // Must come first: the lines below wipe the kind and message it is given.
  error.cause = AppException::create(error);
  error.kind = TransportError::Kind::other;
  error.message.clear();
}
