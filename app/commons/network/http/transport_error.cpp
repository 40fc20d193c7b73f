/*
 * Builds the text once, so what() can return a lasting pointer; _error must stay declared before
 * _what, which reads it.
 */
#include "commons/network/http/transport_error.h"

#include "commons/network/app_exception.h"

HttpTransportException::HttpTransportException(TransportError error)
    : _error(std::move(error)),
      _what(_error.cause ? _error.cause->toString().toStdString()
                         : "transport failure " + std::to_string(static_cast<int>(_error.kind))) {}
