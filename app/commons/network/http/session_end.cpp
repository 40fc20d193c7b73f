/*
 * Turns an answer's envelope into a SessionEnd and carries that ending out. sessionEndOf picks the
 * case by the numeric code and reads the optional details through the helpers, which yield none
 * for a value of the wrong kind instead of throwing. endSession then ends the current call
 * session, awaits the forced logout and opens one of the two notices, in that order.
 */
#include "commons/network/http/session_end.h"

#include <cmath>

#include "commons/methods.h"
#include "commons/network/http/call_session.h"
#include "commons/network/http/session_end_actions.h"

namespace {

// The server's values are shown only when they have the expected kind.
std::optional<QString> textOf(const Json& data, const char* key) {
  const auto found = data.find(key);
  if (found == data.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// By numeric value, as the envelope's code: 4.0 is 4.
std::optional<int> integerOf(const Json& data, const char* key) {
  const auto found = data.find(key);
  if (found == data.end() || !found->is_number()) return std::nullopt;
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined: 4.5 and 1e10 both give none.
    if (!std::isfinite(value) || value != std::trunc(value) || value < INT32_MIN ||
        value > INT32_MAX) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  // Tested while still unsigned: 18446744073709551615 read as int64 would turn into -1 and pass
  // the range check below.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > INT32_MAX) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<QString> formattedTime(const Json& data, const char* key) {
  const auto text = textOf(data, key);
  return text ? methods::formatDateTime(*text) : std::nullopt;
}

// nlohmann compares integers and reals by value, so 401.0 matches 401.
bool codeIs(const Json& code, int value) { return code.is_number() && code == value; }

}  // namespace

QString clientNameOf(const Json& clientType) {
  if (clientType.is_number() && clientType == 1) return QStringLiteral("iOS客户端");
  if (clientType.is_number() && clientType == 2) return QStringLiteral("Android客户端");
  if (clientType.is_number() && clientType == 3) return QStringLiteral("小程序客户端");
  if (clientType.is_number() && clientType == 4) return QStringLiteral("H5版客户端");
  if (clientType.is_number() && clientType == 5) return QStringLiteral("PC客户端");
  return QStringLiteral("未知客户端");
}

std::optional<SessionEnd> sessionEndOf(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto data = body.find("data");
  const auto code = body.find("code");
  // `code` is only compared here; the later dereferences rely on this return.
  if (data == body.end() || !data->is_object() || code == body.end()) return std::nullopt;

  SessionEnd end;
  if (codeIs(*code, 113)) {
    end.banned = true;
    end.remark = textOf(*data, "remark");
    end.time = formattedTime(*data, "createTime");
    return end;
  }
  if (!codeIs(*code, 401)) return std::nullopt;
  end.outType = integerOf(*data, "outType");
  // An empty optional never equals 4, so a missing or non-numeric outType leads to the offline
  // notice.
  if (end.outType == 4) {
    end.banned = true;
    end.remark = textOf(*data, "remark");
    end.time = formattedTime(*data, "operateTime");
    return end;
  }
  // A missing clientType becomes null, which clientNameOf maps to its fallback name.
  end.clientName = clientNameOf(data->value("clientType", Json()));
  end.deviceName = textOf(*data, "deviceName");
  return end;
}

// `end` is taken by value so that it lives in the coroutine frame until the notice, after the wait
// for the logout.
QCoro::Task<void> endSession(SessionEnd end) {
  CallSession::endCurrent();
  // Copied: the actions may be installed again while the logout runs.
  const SessionEndActions actions = SessionEndActions::installed();
  if (actions.forceLogout) {
    auto loggingOut = actions.forceLogout();  // named: GCC 12 mishandles co_await temporaries
    co_await std::move(loggingOut);
  }
  // The forced logout ends by opening the login dialog; the notice opens above it.
  const auto& notice = end.banned ? actions.showBanNotice : actions.showOfflineNotice;
  // The check matters: calling an empty std::function throws.
  if (notice) notice(end);
}
