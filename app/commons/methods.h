#pragma once

// Small free functions shared by screens and services: date and time texts, durations,
// relative times, masking of account numbers, MD5 and Base64 conversions, an emptiness test,
// opening links in the browser and waiting for a paged view to be attached. All of them are
// synchronous except launchOuterUrl and ensurePageControllerReady; none keeps state apart from
// the replaceable link opener.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace methods {

// A failure of one of these functions (an unreadable time text, a link that cannot be opened).
// text() is the message as the user or the log sees it; what() holds the same in UTF-8.
class MethodsError : public std::runtime_error {
 public:
  explicit MethodsError(const QString& text);
  const QString& text() const { return _text; }

 private:
  QString _text;
};

// ---- Date and time texts ----

// Reads "yyyy-MM-ddTHH:mm:ss.SSS<zone>" or else "yyyy-MM-dd HH:mm:ss" as local clock values.
// A zone designator is not applied, and anything after the last field is ignored. None when
// neither form fits; never throws.
std::optional<QDateTime> parseDateTime(const QString& text);

// parseDateTime of the text written as "yyyy-MM-dd HH:mm:ss"; none when it cannot be read.
std::optional<QString> formatDateTime(const QString& text);

// How long ago an ISO time ("yyyy-MM-ddTHH:mm:ss.SSS<zone>", zone not applied) was, from now:
// "刚刚", "N分钟前", and then in mode 1 "N小时前", "N天前" or "N年前"; in any other mode the time
// itself as "MM-dd HH:mm" (this year) or "yyyy-MM-dd HH:mm". Throws MethodsError when the text
// cannot be read.
QString getTimeDescription(int mode, const QString& text,
                           const QDateTime& now = QDateTime::currentDateTime());

// ---- Durations ----

using Duration = std::chrono::milliseconds;

struct DurationOptions {
  bool adjustToBaseTime = true;
  bool fromNow = true;
};

// targetTime minus a start point: the current time when fromNow is set and adjustToBaseTime is
// not (baseTime is then not read), baseTime otherwise. Both are ISO-8601 texts: without a zone
// a time is local, with "Z" or an offset it is absolute. Throws MethodsError when a text that
// is read cannot be.
Duration getDuration(const QString& baseTime, const QString& targetTime,
                     DurationOptions options = {},
                     const QDateTime& now = QDateTime::currentDateTime());

struct FormatDurationOptions {
  // From this many whole days on only the days are shown; none shows days and hours always.
  std::optional<int> onlyShowDaysBeyond = 7;
};

// A remaining time: "N天" alone from onlyShowDaysBeyond whole days on; below one day the hours
// ("0小时" when none) and the minutes beyond them ("N分", left out when 0 or when the time is
// already past); otherwise the days and the hours beyond them ("N小时", left out when 0).
QString formatDuration(Duration duration, FormatDurationOptions options = {});

// A count of seconds as "[N天][N小时][N分]N秒"; a negative count reads as "0秒".
QString formatSeconds(std::int64_t seconds);

// ---- Texts and checks ----

// The first 3 characters, up to 4 asterisks, then the rest: "13812345678" -> "138****5678".
// None, the empty text and texts of at most 3 characters give "***".
QString maskString(const std::optional<QString>& text);

// The MD5 digest of the text's UTF-8 bytes, 32 lower-case hexadecimal digits.
QString stringToUtf8Md5(const QString& text);

// The text itself when it is pure ASCII, else the Base64 text of its UTF-8 bytes.
QString base64EncodeUtf8(const QString& text);

// The UTF-8 text a Base64 text stands for; any text that is not well-formed Base64 of valid
// UTF-8 comes back unchanged.
QString base64DecodeUtf8(const QString& text);

namespace detail {
template <typename T>
struct isOptional : std::false_type {};
template <typename T>
struct isOptional<std::optional<T>> : std::true_type {};
template <typename>
inline constexpr bool unsupported = false;

bool isEmptyJson(const nlohmann::ordered_json& value);
}  // namespace detail

// True for none, the empty text, an empty list, map or set, and a number equal to zero; false
// for everything else (false included). Screens mostly hand it values of JSON records; it also
// takes texts, numbers, optionals and any container with isEmpty() or empty().
template <typename T>
bool isEmpty(const T& value) {
  if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    return detail::isEmptyJson(value);
  } else if constexpr (nlohmann::detail::is_basic_json<T>::value) {
    return detail::isEmptyJson(nlohmann::ordered_json(value));
  } else if constexpr (std::is_same_v<T, std::nullopt_t> || std::is_same_v<T, std::nullptr_t>) {
    return true;
  } else if constexpr (detail::isOptional<T>::value) {
    return !value.has_value() || isEmpty(*value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return false;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return value == 0;
  } else if constexpr (requires { value.isEmpty(); }) {
    return value.isEmpty();  // Qt texts and containers
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    static_assert(detail::unsupported<T>, "isEmpty: no emptiness rule for this type");
  }
}

template <typename T>
bool isNotEmpty(const T& value) {
  return !isEmpty(value);
}

// ---- Links ----

// Hands a URL to the system; false when it could not.
using UrlOpener = std::function<bool(const QUrl&)>;

// Replaces the opener that launchOuterUrl uses (QDesktopServices::openUrl at first; an empty
// opener restores it) and returns the one it replaced.
UrlOpener setUrlOpener(UrlOpener opener);

// Opens a web address in the default browser. Only http and https addresses with a host are
// handed over; any other address, or a failure of the system, fails with
// "无法打开链接 " followed by the address.
QCoro::Task<void> launchOuterUrl(QString uri);

// ---- Paged views ----

// The clock that ensurePageControllerReady polls with.
struct PollClock {
  std::function<std::chrono::microseconds()> now;                    // a steady time
  std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;  // resumes after a delay
};

// A steady clock and event-loop timers.
PollClock systemPollClock();

// Waits until a page controller is attached to its page view, checking every 50 ms without
// blocking the event loop. True once isAttached() says so; false when stopTest() says true
// (an empty stop test never stops) or 60 s have passed.
QCoro::Task<bool> ensurePageControllerReady(std::function<bool()> isAttached,
                                            std::function<bool()> stopTest,
                                            PollClock clock = systemPollClock());

}  // namespace methods
