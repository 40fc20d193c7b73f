#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>

// One request as a reader sends it.
struct NetworkRequest {
  QByteArray method = "GET";
  QUrl url;
  // In the order they are sent; a field with an empty value is sent empty.
  QList<QPair<QByteArray, QByteArray>> headers{};
  // Sent as the body unless the method is GET or HEAD; a POST or PUT without one says so.
  QByteArray body{};
  // Redirects are followed by the reader (at most five, never from HTTPS to another scheme, the
  // body never resent); else a redirect is the answer, for the caller to judge.
  bool followRedirects = false;
  // Until the connection is open (resolving, connecting, the TLS handshake); 0: none.
  std::chrono::milliseconds connectTimeout{15'000};
  // Once connected, the longest nothing may move either way while the reader wants bytes (a
  // transfer held back by its reader is not silent); 0: none.
  std::chrono::milliseconds idleTimeout{0};
};
