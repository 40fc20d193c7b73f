/*
 * Helpers for reading and describing times, masking and encoding text, judging JSON values,
 * opening web links and polling for a condition. Time text is matched by regular expressions and
 * then checked as a real date and time; the lenient parsers answer with nothing on a mismatch,
 * while parseIso8601 throws MethodsError. The only mutable shared state is the URL opener, which
 * setUrlOpener swaps and launchOuterUrl calls, without a lock. The current time and the polling
 * clock are passed in, so results depend on the arguments.
 */
#include "commons/methods.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <algorithm>

namespace methods {

MethodsError::MethodsError(const QString& text)
    : std::runtime_error(text.toStdString()), _text(text) {}

namespace {

// A group that took no part in the match is empty and reads as 0; parseIso8601 relies on this for
// a missing time, seconds or offset minutes.
int field(const QRegularExpressionMatch& match, int group) {
  return match.capturedView(group).toInt();
}

// Local clock values from the captures date (1-3) and time (4-6) of a match, with optional
// milliseconds; none when they name no real date or time.
std::optional<QDateTime> localDateTime(const QRegularExpressionMatch& match, int milliseconds) {
  const QDate date(field(match, 1), field(match, 2), field(match, 3));
  const QTime time(field(match, 4), field(match, 5), field(match, 6), milliseconds);
  // The patterns check digits only, so 2024-02-30 or 25:00:00 gets this far and is refused here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  QDateTime local(date, time);
  if (!local.isValid()) return std::nullopt;
  return local;
}

// "yyyy-MM-ddTHH:mm:ss.SSS": whatever follows (the zone designator) is not applied.
std::optional<QDateTime> parseIsoIgnoringZone(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\.([0-9]{3}))"));
  // The three-digit fraction is required: "2024-05-01T08:00:00Z" does not match, while
  // "2024-05-01T08:00:00.123Z" is read as 08:00 local time.
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return localDateTime(match, field(match, 7));
}

// "yyyy-MM-dd HH:mm:ss", anything after it ignored.
std::optional<QDateTime> parsePlainDateTime(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2}))"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return localDateTime(match, 0);
}

MethodsError unreadableTime(const QString& text) {
  return MethodsError(QStringLiteral("Invalid date format: ") + text);
}

// An ISO-8601 date, optionally with a time ("T" or a blank between), seconds, a fraction and a
// zone ("Z" or an offset). Without a zone the time is local, with one it is absolute.
QDateTime parseIso8601(const QString& text) {
  // Anchored at both ends, unlike the two patterns above, so trailing text is an error. The zone
  // sits inside the optional time group: a date followed directly by a zone is refused.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2}))"
                     R"((?:[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?)"
                     R"((?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?$)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) throw unreadableTime(text);
  const QDate date(field(match, 1), field(match, 2), field(match, 3));
  // The fraction to milliseconds: its first three digits, padded.
  const int milliseconds = match.captured(7).left(3).leftJustified(3, u'0').toInt();
  const QTime time(field(match, 4), field(match, 5), field(match, 6), milliseconds);
  QDateTime result;
  if (!match.captured(8).isEmpty()) {
    result = QDateTime(date, time, QTimeZone::utc());
  } else if (!match.captured(9).isEmpty()) {
    const int sign = match.captured(9) == u'-' ? -1 : 1;
    // "+08:30" gives 8 * 3600 + 30 * 60 = 30600 seconds; "-05" gives -18000.
    const int offset = sign * (field(match, 10) * 3600 + field(match, 11) * 60);
    const QTimeZone zone(offset);
    if (!zone.isValid()) throw unreadableTime(text);
    result = QDateTime(date, time, zone);
  } else {
    result = QDateTime(date, time);
  }
  if (!date.isValid() || !time.isValid() || !result.isValid()) throw unreadableTime(text);
  return result;
}

QString number(qint64 value) { return QString::number(value); }

}  // namespace

std::optional<QDateTime> parseDateTime(const QString& text) {
  if (auto iso = parseIsoIgnoringZone(text)) return iso;
  return parsePlainDateTime(text);
}

std::optional<QString> formatDateTime(const QString& text) {
  const auto time = parseDateTime(text);
  if (!time) return std::nullopt;
  return time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString getTimeDescription(int mode, const QString& text, const QDateTime& now) {
  const auto time = parseIsoIgnoringZone(text);
  if (!time) throw unreadableTime(text);
  // Division truncates toward zero, so 59.9 seconds count as 59. A future time is negative and
  // therefore falls under the first case below.
  const qint64 s = time->msecsTo(now) / 1000;  // whole seconds, negative for the future
  if (s < 60) return QStringLiteral("刚刚");
  if (s < 3600) return number(s / 60) + QStringLiteral("分钟前");
  // Mode 1 stays relative, with a year of 365 days: 90000 seconds give 1 day, 31536000 give 1
  // year. Other modes show the date from one hour on, leaving out the year when it is that of
  // `now`.
  if (mode == 1) {
    if (s < 86400) return number(s / 3600) + QStringLiteral("小时前");
    if (s < 31536000) return number(s / 86400) + QStringLiteral("天前");
    return number(s / 31536000) + QStringLiteral("年前");
  }
  const bool thisYear = time->date().year() == now.date().year();
  return time->toString(thisYear ? QStringLiteral("MM-dd HH:mm")
                                 : QStringLiteral("yyyy-MM-dd HH:mm"));
}

Duration getDuration(const QString& baseTime, const QString& targetTime, DurationOptions options,
                     const QDateTime& now) {
  const QDateTime target = parseIso8601(targetTime);
  // baseTime is parsed only when it is used: with fromNow set and adjustToBaseTime not, a
  // malformed one goes unnoticed. The result is negative when the target lies before the start.
  const QDateTime start =
      options.fromNow && !options.adjustToBaseTime ? now : parseIso8601(baseTime);
  return Duration(start.msecsTo(target));
}

QString formatDuration(Duration duration, FormatDurationOptions options) {
  using namespace std::chrono;
  const auto d = duration_cast<days>(duration).count();  // each truncated toward zero
  const auto h = duration_cast<hours>(duration).count();
  const auto m = duration_cast<minutes>(duration).count();
  const auto threshold = options.onlyShowDaysBeyond;
  // A negative threshold counts as none. A threshold of 0 turns 5 hours into "0天", since the hours
  // are dropped.
  if (threshold && *threshold >= 0 && d >= *threshold) return number(d) + QStringLiteral("天");
  if (d < 1) {
    // The hours are written even when zero: 90 minutes give "1小时30分", 20 minutes "0小时20分".
    QString text = h > 0 ? number(h) + QStringLiteral("小时") : QStringLiteral("0小时");
    // A time already past shows no minutes: a remainder of it would read as time left.
    if (m > 0 && m % 60 > 0) text += number(m % 60) + QStringLiteral("分");
    return text;
  }
  QString text = number(d) + QStringLiteral("天");
  // From one day on minutes are dropped: 26.5 hours give "1天2小时".
  if (h % 24 != 0) text += number(h % 24) + QStringLiteral("小时");
  return text;
}

QString formatSeconds(std::int64_t seconds) {
  // A countdown that has run out stays at zero instead of wrapping to the previous day.
  seconds = std::max<std::int64_t>(seconds, 0);
  const auto days = seconds / 86400;
  const auto hours = seconds % 86400 / 3600;
  const auto minutes = seconds % 3600 / 60;
  const auto secs = seconds % 60;
  QString text;
  // Once a unit is shown, the smaller ones follow even at zero: 3605 seconds give "1小时0分5秒", 86400
  // give "1天0小时0分0秒".
  if (days > 0) text += number(days) + QStringLiteral("天");
  if (hours > 0 || days > 0) text += number(hours) + QStringLiteral("小时");
  if (minutes > 0 || hours > 0 || days > 0) text += number(minutes) + QStringLiteral("分");
  return text + number(secs) + QStringLiteral("秒");
}

QString maskString(const std::optional<QString>& text) {
  static const QString masked = QStringLiteral("***");
  if (!text) return masked;
  // Characters are counted as code points, so a surrogate pair is never cut in two.
  QList<qsizetype> starts;
  // Collects the index at which each code point begins; a lone surrogate counts as one character.
  for (qsizetype i = 0; i < text->size();) {
    starts.append(i);
    const bool pair =
        text->at(i).isHighSurrogate() && i + 1 < text->size() && text->at(i + 1).isLowSurrogate();
    i += pair ? 2 : 1;
  }
  const qsizetype length = starts.size();
  if (length <= 3) return masked;
  // Three characters stay, up to four become stars and the rest stays: "abcdefghijk" gives
  // "abc****hijk", "abcde" gives "abc**". With 4 to 7 characters no rest remains, and starts has
  // no entry at 3 + k to read.
  const qsizetype k = std::min<qsizetype>(length - 3, 4);
  const qsizetype restStart = 3 + k < length ? starts[3 + k] : text->size();
  return text->left(starts[3]) + QString(k, u'*') + text->mid(restStart);
}

QString stringToUtf8Md5(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString base64EncodeUtf8(const QString& text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
  // ASCII text passes through unchanged and carries no mark of it, so base64DecodeUtf8 has to
  // judge by form. "é" becomes "w6k=".
  if (ascii) return text;
  return QString::fromLatin1(text.toUtf8().toBase64());
}

QString base64DecodeUtf8(const QString& text) {
  static const QRegularExpression alphabet(QStringLiteral("^[a-zA-Z0-9+/=]+$"));
  // Text that cannot be Base64, the empty text included, is returned as it came, as it is after
  // each failed step below.
  if (text.size() % 4 != 0 || !alphabet.match(text).hasMatch()) return text;
  // Strict decoding: misplaced or excess padding fails.
  const auto decoded =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return text;
  // ConvertInitialBom keeps a leading byte order mark as a character, and Stateless reports a
  // sequence cut off at the end as an error.
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  const QString result = utf8.decode(*decoded);
  if (utf8.hasError()) return text;
  return result;
}

namespace detail {

// Zero of any number type counts as empty, but false does not; neither does the string "0" or an
// array holding only null.
bool isEmptyJson(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      return true;
    case Type::string:
      return value.get_ref<const std::string&>().empty();
    case Type::array:
    case Type::object:
      return value.empty();
    case Type::binary:
      return value.get_binary().empty();
    case Type::number_integer:
      return value.get<std::int64_t>() == 0;
    case Type::number_unsigned:
      return value.get<std::uint64_t>() == 0;
    case Type::number_float:
      return value.get<double>() == 0.0;
    case Type::boolean:
      return false;
  }
  return false;
}

}  // namespace detail

namespace {

UrlOpener systemOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

UrlOpener& currentOpener() {
  static UrlOpener opener = systemOpener();
  return opener;
}

// Addresses come from the server: only web pages may reach the browser, never a local file or
// another scheme's handler.
bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

}  // namespace

UrlOpener setUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(currentOpener());
  // An empty opener restores the system's; the returned one lets the caller put the earlier state
  // back.
  currentOpener() = opener ? std::move(opener) : systemOpener();
  return previous;
}

QCoro::Task<void> launchOuterUrl(QString uri) {
  const QUrl url(uri);
  // The opener is not called for a refused address; refusal and a failed opening throw the same
  // error.
  if (!isWebAddress(url) || !currentOpener()(url)) {
    throw MethodsError(QStringLiteral("无法打开链接 ") + uri);
  }
  co_return;
}

PollClock systemPollClock() {
  return PollClock{
      .now =
          [] {
            // A steady clock, so that setting the system time neither shortens nor prolongs a
            // wait.
            return std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
          },
      .wait = [](std::chrono::milliseconds delay) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(delay);
      },
  };
}

// The parameters are taken by value because the coroutine's frame must own them while it is
// suspended. stopTest may be empty; isAttached must be callable.
QCoro::Task<bool> ensurePageControllerReady(std::function<bool()> isAttached,
                                            std::function<bool()> stopTest, PollClock clock) {
  using namespace std::chrono_literals;
  constexpr auto step = 50ms;
  constexpr std::chrono::microseconds limit = 60s;
  const auto start = clock.now();
  // Readiness is tested first: when already attached, the result is true without a wait, whatever
  // stopTest says.
  while (!isAttached()) {
    if (stopTest && stopTest()) co_return false;
    // Measured by the clock, not by counting steps, so slow waits count in full; at 50 ms a step
    // this allows about 1200 rounds.
    if (clock.now() - start > limit) co_return false;
    co_await clock.wait(step);
  }
  co_return true;
}

}  // namespace methods
