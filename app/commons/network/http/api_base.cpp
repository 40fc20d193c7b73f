/*
 * Judges the address by its text alone, with no name lookup; require() turns a refusal by
 * allowed() into an exception.
 */
#include "commons/network/http/api_base.h"

#include <QHostAddress>
#include <QUrl>
#include <stdexcept>

namespace api_base {

namespace {

bool isLoopback(const QString& host) {
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

bool allowed(const QString& apiBase) {
  const QString text = apiBase.trimmed();
  if (text.isEmpty()) return true;
  const QUrl url(text);
  // QUrl gives the scheme and host lower-cased and an IP literal without its brackets.
  if (url.scheme() != QLatin1String("http")) return true;
  return isLoopback(url.host());
}

void require(const QString& apiBase) {
  if (allowed(apiBase)) return;
  throw std::runtime_error("apiBase " + apiBase.toStdString() +
                           " in config.ini is refused: plain http is allowed only to this "
                           "machine (127.0.0.1, ::1, localhost); use https");
}

}  // namespace api_base
