#pragma once

#include <QString>
#include <cstdint>

#include "commons/network/http/http_request.h"

// What the ten client headers say about the session, the installation and the machine.
struct ClientIdentity {
  QString token;  // the session token, "" without a session
  QString platform;
  QString channel;
  QString devicesId;  // the machine's UUID
  QString caption;    // the operating system's name, raw
  QString systemVersion;
};

// The client headers of one request, in the order they are sent: "Authorization" (the bare
// token), "clientType" 5, "platform", "channel", "devicesId", "deviceName" (the caption, as
// Base64 of its UTF-8 bytes when it is not pure ASCII), "systemVersion", "Request-Date" (ms
// since 1970), "versionCode" 52401 and "randomStr", the MD5 of devicesId, the raw caption and
// the date joined without separator.
HttpHeaders buildClientHeaders(const ClientIdentity& identity, std::int64_t requestDateMs);

inline constexpr int kClientType = 5;
inline constexpr int kVersionCode = 52401;
