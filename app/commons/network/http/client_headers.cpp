/*
 * Builds the header list of one request from its arguments alone, reading neither clock nor
 * session, so equal arguments give equal headers.
 */
#include "commons/network/http/client_headers.h"

#include "commons/methods.h"

HttpHeaders buildClientHeaders(const ClientIdentity& identity, std::int64_t requestDateMs) {
  // Made once and used twice: Request-Date and the hash in randomStr carry the same digits.
  const QString date = QString::number(requestDateMs);
  return {
      {QStringLiteral("Authorization"), identity.token},
      {QStringLiteral("clientType"), QString::number(kClientType)},
      {QStringLiteral("platform"), identity.platform},
      {QStringLiteral("channel"), identity.channel},
      {QStringLiteral("devicesId"), identity.devicesId},
      {QStringLiteral("deviceName"), methods::base64EncodeUtf8(identity.caption)},
      {QStringLiteral("systemVersion"), identity.systemVersion},
      {QStringLiteral("Request-Date"), date},
      {QStringLiteral("versionCode"), QString::number(kVersionCode)},
      {QStringLiteral("randomStr"),
       methods::stringToUtf8Md5(identity.devicesId + identity.caption + date)},
  };
}
