#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "commons/network/model/json_reader.h"

// How the server ended the session, as an answer's envelope says: "data" a map and "code" the
// number 113 (banned) or 401 (taken offline; "outType" 4 means banned too).
struct SessionEnd {
  bool banned = false;
  // The ban notice: the reason and the formatted time of the ban.
  std::optional<QString> remark;
  std::optional<QString> time;
  // The offline notice: why, which kind of client and which device did it.
  std::optional<int> outType;
  QString clientName;
  std::optional<QString> deviceName;
};

// None when the answer does not end the session (a code sent as text never does).
std::optional<SessionEnd> sessionEndOf(const Json& body);

// The client kind of the offline notice: 1 "iOS客户端" … 5 "PC客户端", else "未知客户端".
QString clientNameOf(const Json& clientType);

// Ends the session as the answer said: the session of every request in flight ends at once
// (CallSession), then the forced logout runs and the ban or offline notice opens above the login
// dialog.
QCoro::Task<void> endSession(SessionEnd end);
