// The shared utility functions: date texts, durations, relative times, masking, MD5, Base64,
// emptiness, opening links and waiting for a page controller.
#include "commons/methods.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "offscreen_app.h"

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace std::chrono_literals;
using methods::Duration;

// Local time is UTC+8 here (a POSIX rule, no zone database needed), so that a zone that is
// applied, or wrongly ignored, shows as an eight-hour shift.
class Methods : public testing::Test {
 protected:
  // Runs once, before the first test of this fixture. In a POSIX rule the number is what must be
  // added to local time to get UTC, so a zone east of Greenwich has a minus sign.
  static void SetUpTestSuite() {
    setenv("TZ", "CST-8", 1);
    tzset();
  }
  // A QDateTime built from a date and a time alone is in local time, which is what the parsed
  // values are compared with.
  static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
  }
};

// ---- parseDateTime / formatDateTime ----

TEST_F(Methods, FormatDateTimeReadsBothFormsAndIgnoresTheZone) {
  // The clock digits come back as written, whatever zone follows: "Z", "+05:00" and "-0830" all
  // leave 07:08:09. Text after the plain form is tolerated, but a space before it is not.
  // Impossible dates such as 30 February, hour 24 and single-digit months give no value instead of
  // a corrected one.
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"2024-05-06T07:08:09.123Z", "2024-05-06 07:08:09"},
      {"2024-05-06T07:08:09.123+05:00", "2024-05-06 07:08:09"},
      {"2024-05-06T07:08:09.123-0830", "2024-05-06 07:08:09"},
      {"2024-05-06T07:08:09.123", "2024-05-06 07:08:09"},
      {"2024-05-06T07:08:09.123456Z", "2024-05-06 07:08:09"},
      {"2024-05-06 07:08:09", "2024-05-06 07:08:09"},
      {"2024-05-06 07:08:09.999 and more", "2024-05-06 07:08:09"},
      {"2024-12-31T23:59:59.000Z", "2024-12-31 23:59:59"},
      {"2024-05-06T07:08:09Z", std::nullopt},  // the ISO form needs its milliseconds
      {"2024-05-06", std::nullopt},
      {"2024-02-30 07:08:09", std::nullopt},
      {"2024-05-06T24:08:09.000Z", std::nullopt},
      {"2024-5-6 07:08:09", std::nullopt},
      {" 2024-05-06 07:08:09", std::nullopt},
      {"２０２４-05-06 07:08:09", std::nullopt},  // full-width digits
      {"", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(methods::formatDateTime(QString::fromUtf8(text)), expected) << text;
  }
}

TEST_F(Methods, ParseDateTimeKeepsMillisecondsAsLocalTime) {
  const auto iso = methods::parseDateTime("2024-05-06T07:08:09.123Z");
  ASSERT_TRUE(iso);
  EXPECT_EQ(*iso, local(2024, 5, 6, 7, 8, 9, 123));
  // Comparing two QDateTime values compares instants, so the local time spec needs a check of its
  // own.
  EXPECT_EQ(iso->timeSpec(), Qt::LocalTime);
  const auto plain = methods::parseDateTime("2024-05-06 07:08:09");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, local(2024, 5, 6, 7, 8, 9));
}

// ---- getTimeDescription ----

TEST_F(Methods, TimeDescriptionByElapsedSeconds) {
  // A fixed "now" is passed in, so that the cases on the edge of a unit are exact.
  const QDateTime now = local(2024, 6, 15, 12, 0, 0);
  struct Case {
    int mode;
    // Negative for a time that lies after "now".
    qint64 msecsAgo;
    const char* expected;
  };
  // Mode 1 rounds down to the largest whole unit: 59.999 s is still "刚刚", 364 days stay days, 365
  // days make a year and 731 / 365 gives 2. Modes 2 and 7 print the date for a time two hours
  // back, and in mode 2 the time that falls in 2023 has its year as well.
  const Case cases[] = {
      {1, 0, "刚刚"},
      {1, 59'000, "刚刚"},
      {1, 59'999, "刚刚"},
      {1, -3'600'000, "刚刚"},  // in the future
      {1, 60'000, "1分钟前"},
      {1, 61'000, "1分钟前"},
      {1, 3'599'000, "59分钟前"},
      {1, 3'600'000, "1小时前"},
      {1, 86'399'000, "23小时前"},
      {1, 25 * 3'600'000LL, "1天前"},
      {1, 364 * 86'400'000LL, "364天前"},
      {1, 365 * 86'400'000LL, "1年前"},
      {1, 400 * 86'400'000LL, "1年前"},
      {1, 731 * 86'400'000LL, "2年前"},
      {2, 59'000, "刚刚"},
      {2, 61'000, "1分钟前"},
      {2, 2 * 3'600'000LL, "06-15 10:00"},
      {2, 200 * 86'400'000LL, "2023-11-28 12:00"},
      {7, 2 * 3'600'000LL, "06-15 10:00"},
  };
  for (const auto& c : cases) {
    // The zone written after the time is not applied: the clock values are local.
    const QString text = now.addMSecs(-c.msecsAgo).toString("yyyy-MM-ddTHH:mm:ss.zzz") + "Z";
    // For 61'000 the text is "2024-06-15T11:58:59.000Z", 61 s before now, so one minute. Were the
    // "Z" applied, it would read as 19:58:59 local, a time in the future, and give "刚刚".
    EXPECT_EQ(methods::getTimeDescription(c.mode, text, now), QString::fromUtf8(c.expected))
        << "mode " << c.mode << ", " << text.toStdString();
  }
}

TEST_F(Methods, TimeDescriptionWithTheRealClock) {
  // The text is made a little over a minute old. The answer stays the same until 120 s have
  // passed, which leaves a slow run 59 s to spare.
  const QString text =
      QDateTime::currentDateTime().addSecs(-61).toString("yyyy-MM-ddTHH:mm:ss.zzz") + "+08:00";
  EXPECT_EQ(methods::getTimeDescription(1, text), "1分钟前");
}

TEST_F(Methods, TimeDescriptionOfAnUnreadableTextThrows) {
  // Stricter than formatDateTime(): the plain form with a space, which that function reads, throws
  // here. The ISO form needs its milliseconds in both.
  for (const char* text : {"", "2024-06-15 10:00:00", "2024-06-15T10:00:00Z", "soon"}) {
    EXPECT_THROW(methods::getTimeDescription(1, text), methods::MethodsError) << text;
  }
}

// ---- getDuration ----

TEST_F(Methods, DurationBetweenTwoTimeTexts) {
  // Matters only to the case that starts from now: 24 h from here to its target, against 36 h from
  // the base in the two cases after it.
  const QDateTime now = local(2024, 1, 1, 12, 0, 0);
  struct Case {
    const char* base;
    const char* target;
    methods::DurationOptions options;
    Duration expected;
  };
  // The result is target minus start, so swapping the two texts changes the sign. A date alone
  // means midnight, and the fraction may follow a point or a comma: ",25" is 250 ms. With offsets,
  // 00:00+0530 is 18:30 UTC of the day before, which lies 5 h 30 min ahead of 00:00Z.
  const Case cases[] = {
      {"2024-01-01 00:00:00", "2024-01-02 03:00:00", {}, 27h},
      {"2024-01-02 03:00:00", "2024-01-01 00:00:00", {}, -27h},
      {"2024-01-01", "2024-01-02", {}, 24h},
      {"2024-01-01T00:00", "2024-01-01T00:00:01.5", {}, 1500ms},
      {"2024-01-01 00:00:00", "2024-01-01 00:00:00,25", {}, 250ms},
      // "Z" and offsets are absolute; a time without a zone is local (UTC+8 here).
      {"2024-01-01T00:00:00Z", "2024-01-01 08:00:00", {}, 0h},
      {"2024-01-01T00:00:00.000+08:00", "2024-01-01T00:00:00Z", {}, 8h},
      {"2024-01-01T00:00:00+0530", "2024-01-01T00:00:00z", {}, 5h + 30min},
      {"2024-01-01T00:00:00-02", "2024-01-01T00:00:00Z", {}, -2h},
      // Start point: now only with fromNow and without adjustToBaseTime; the base is then
      // not read at all.
      {"not a time", "2024-01-02 12:00:00", {.adjustToBaseTime = false, .fromNow = true}, 24h},
      {"2024-01-01 00:00:00",
       "2024-01-02 12:00:00",
       {.adjustToBaseTime = false, .fromNow = false},
       36h},
      {"2024-01-01 00:00:00",
       "2024-01-02 12:00:00",
       {.adjustToBaseTime = true, .fromNow = false},
       36h},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(methods::getDuration(c.base, c.target, c.options, now), c.expected)
        << c.base << " -> " << c.target;
  }
}

TEST_F(Methods, DurationOfAnUnreadableTextThrows) {
  // Either text can fail. With the default options the base is read, so "soon" throws here
  // although an unreadable base passes when counting from now. Trailing text, month 13 and an
  // offset of 15 hours are refused too.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-01-01 00:00:00", "soon"},
      {"soon", "2024-01-01 00:00:00"},
      {"2024-01-01 00:00:00", "2024-13-01 00:00:00"},
      {"2024-01-01 00:00:00", "2024-01-01 00:00:00 trailing"},
      {"2024-01-01 00:00:00", "2024-01-01T00:00:00+15:00"},
      {"2024-01-01 00:00:00", ""},
  };
  for (const auto& [base, target] : cases) {
    EXPECT_THROW(methods::getDuration(base, target), methods::MethodsError) << base << target;
  }
}

// ---- formatDuration ----

TEST_F(Methods, FormatDurationRules) {
  // No threshold at all, which differs from leaving the option out: that means 7.
  const std::optional<int> none;
  struct Case {
    Duration duration;
    std::optional<int> threshold;
    const char* expected;
  };
  // Seconds are dropped, and minutes show only below one day: 23h 59min keeps them, 27h 40min
  // reads "1天3小时". From the threshold on, the hours go as well: with 7, six days and 23 hours keep
  // theirs while eight days and five hours become "8天". Reaching the threshold is enough, as five
  // minutes with a threshold of 0 give "0天".
  const Case cases[] = {
      {0ms, 7, "0小时"},
      {59s, 7, "0小时"},
      {5min, 7, "0小时5分"},
      {2h, 7, "2小时"},
      {2h + 30min + 59s, 7, "2小时30分"},
      {23h + 59min, 7, "23小时59分"},
      {24h, 7, "1天"},
      {27h, 7, "1天3小时"},
      {27h + 40min, 7, "1天3小时"},
      {6 * 24h + 23h, 7, "6天23小时"},
      {8 * 24h, 7, "8天"},
      {8 * 24h + 5h, 7, "8天"},
      {8 * 24h + 5h, none, "8天5小时"},
      {8 * 24h + 5h, -1, "8天5小时"},  // a negative threshold is no threshold
      {5min, 0, "0天"},
      {3 * 24h, 3, "3天"},
      // A time already past shows no minutes (a remainder would read as time left).
      {-5min, 7, "0小时"},
      {-90min, none, "0小时"},
      {-30h, none, "0小时"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(methods::formatDuration(c.duration, {.onlyShowDaysBeyond = c.threshold}),
              QString::fromUtf8(c.expected))
        << c.duration.count() << "ms";
  }
  EXPECT_EQ(methods::formatDuration(8 * 24h + 5h), "8天");  // the default threshold is 7
}

// ---- formatSeconds ----

TEST_F(Methods, FormatSecondsShowsEveryUnitFromTheLargestOn) {
  // Units below the largest one stay even when they are zero, unlike in formatDuration(): 3600
  // gives "1小时0分0秒". 90061 is 86400 + 3600 + 60 + 1, one of each unit.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0秒"},
      {59, "59秒"},
      {65, "1分5秒"},
      {3600, "1小时0分0秒"},
      {3661, "1小时1分1秒"},
      {86400, "1天0小时0分0秒"},
      {90061, "1天1小时1分1秒"},
      {-5, "0秒"},  // a countdown that ran out stays at zero
  };
  for (const auto& [seconds, expected] : cases) {
    EXPECT_EQ(methods::formatSeconds(seconds), QString::fromUtf8(expected)) << seconds;
  }
}

// ---- maskString ----

TEST_F(Methods, MaskStringKeepsThreeCharactersAndHidesAtMostFour) {
  // The first three characters stay, up to four after them become stars and the rest is shown: 11
  // digits split into 3 + 4 + 4. A text of three characters or fewer is replaced as a whole, so
  // "abc" does not appear, and a missing text looks the same as an empty one.
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {std::nullopt, "***"},
      {"", "***"},
      {"abc", "***"},
      {"abcd", "abc*"},
      {"abcdef", "abc***"},
      {"abcdefg", "abc****"},
      {"13812345678", "138****5678"},
      {"user@example.com", "use****ample.com"},
      // Characters are code points: the emoji's surrogate pair is never split.
      {QString::fromUtf8("ab😀cdefghij"), "ab😀****ghij"},
      {QString::fromUtf8("张三丰😀李"), "张三丰**"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(methods::maskString(text), QString::fromUtf8(expected))
        << text.value_or("<none>").toStdString();
  }
}

// ---- MD5 and Base64 ----

// The header values of a device name: its MD5 and its Base64 form (ASCII left alone).
TEST_F(Methods, Md5AndBase64OfTheUtf8Bytes) {
  struct Case {
    const char* text;
    const char* md5;
    const char* base64;
  };
  // The MD5 is taken for every text, but Base64 is applied only when there is a character outside
  // ASCII; other texts pass through as they are. "é" is the two bytes C3 A9 in UTF-8, which encode
  // to "w6k=".
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", ""},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "abc"},
      {"DESKTOP-AB12CD", "ffb47226c5daa54b1fe60a34e0b47203", "DESKTOP-AB12CD"},
      {"Windows 10 Pro", "7f8ee29017c0d2cbf9f7a53b74fa41de", "Windows 10 Pro"},
      {"Windows 10 专业版", "e45435ebd8d885baca632f91d77bdfa9", "V2luZG93cyAxMCDkuJPkuJrniYg="},
      {"中文设备", "253893a2897e3f3b6c1a41b43abb6baa", "5Lit5paH6K6+5aSH"},
      {"é", "66ddcd97cfdeabb2f6fb8a999b4bc76f", "w6k="},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(methods::stringToUtf8Md5(text), c.md5) << c.text;
    EXPECT_EQ(methods::base64EncodeUtf8(text), c.base64) << c.text;
  }
}

TEST_F(Methods, Base64DecodeGivesTheWordOrTheTextUnchanged) {
  // Decoding must succeed completely, in Base64 and then in UTF-8, or the input is returned.
  // "abcd" is well-formed Base64 but gives 69 B7 1D, and B7 cannot follow an ASCII byte. "7aCA"
  // gives ED A0 80, the surrogate D800, which UTF-8 forbids. An ASCII text that happens to be
  // valid, such as "QUJD", is decoded.
  const std::pair<const char*, const char*> cases[] = {
      {"V2luZG93cyAxMCDkuJPkuJrniYg=", "Windows 10 专业版"},
      {"5Lit5paH6K6+5aSH", "中文设备"},
      {"QUJD", "ABC"},
      {"", ""},
      {"abc", "abc"},              // length not a multiple of 4
      {"abcd", "abcd"},            // decodes to bytes that are not UTF-8
      {"gA==", "gA=="},            // a lone continuation byte
      {"7aCA", "7aCA"},            // an encoded surrogate
      {"ab=c", "ab=c"},            // padding in the middle
      {"====", "===="},            // nothing but padding
      {"QUJD QUJD", "QUJD QUJD"},  // outside the alphabet
      {"5Lit-paH", "5Lit-paH"},    // URL-safe alphabet is not Base64 here
      {"中文设备", "中文设备"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(methods::base64DecodeUtf8(QString::fromUtf8(text)), QString::fromUtf8(expected))
        << text;
  }
}

TEST_F(Methods, Base64RoundTrip) {
  // "x" takes the other path: it is not encoded, and decoding leaves it alone because its length
  // is not a multiple of 4.
  for (const char* text : {"Windows 11 家庭中文版", "😀 emoji", "x", "ñandú"}) {
    const QString original = QString::fromUtf8(text);
    EXPECT_EQ(methods::base64DecodeUtf8(methods::base64EncodeUtf8(original)), original) << text;
  }
}

// ---- isEmpty ----

TEST_F(Methods, IsEmptyOfJsonValues) {
  using Json = nlohmann::ordered_json;
  // Null, empty texts, empty containers and a zero of any number type count as empty. Booleans do
  // not, so false is a value and differs from 0. A container is judged by its size alone: an array
  // holding 0 or an object holding null is not empty.
  const std::pair<Json, bool> cases[] = {
      {nullptr, true},
      {"", true},
      {Json::array(), true},
      {Json::object(), true},
      {0, true},
      {0u, true},
      {0.0, true},
      {-0.0, true},
      {false, false},
      {true, false},
      {1, false},
      {-1, false},
      {0.5, false},
      {"a", false},
      {" ", false},
      {Json::array({0}), false},
      {Json::object({{"a", nullptr}}), false},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(methods::isEmpty(value), expected) << value.dump();
    EXPECT_EQ(methods::isNotEmpty(value), !expected) << value.dump();
  }
  // With fields read from a record the rule for zero means that an id of 0 counts as missing.
  const auto record = Json::parse(R"({"id": 0, "name": "", "url": "https://x", "tags": []})");
  EXPECT_TRUE(methods::isEmpty(record["id"]));
  EXPECT_TRUE(methods::isEmpty(record["name"]));
  EXPECT_FALSE(methods::isEmpty(record["url"]));
  EXPECT_TRUE(methods::isEmpty(record["tags"]));
  EXPECT_TRUE(methods::isEmpty(nlohmann::json(0)));  // the unordered kind follows the same rule
}

TEST_F(Methods, IsEmptyOfPlainValues) {
  EXPECT_TRUE(methods::isEmpty(std::nullopt));
  EXPECT_TRUE(methods::isEmpty(std::optional<QString>()));
  // An optional is looked through: it is empty when it has no value and also when its value is
  // empty.
  EXPECT_TRUE(methods::isEmpty(std::optional<QString>("")));
  EXPECT_FALSE(methods::isEmpty(std::optional<QString>("x")));
  EXPECT_TRUE(methods::isEmpty(std::optional<int>(0)));
  EXPECT_FALSE(methods::isEmpty(std::optional<int>(3)));
  EXPECT_TRUE(methods::isEmpty(QString()));
  // The text "0" is not empty, although the number 0 is.
  EXPECT_FALSE(methods::isEmpty(QString("0")));
  EXPECT_TRUE(methods::isEmpty(std::string()));
  EXPECT_TRUE(methods::isEmpty(0));
  EXPECT_TRUE(methods::isEmpty(0.0));
  EXPECT_TRUE(methods::isEmpty(qint64(0)));
  EXPECT_FALSE(methods::isEmpty(1));
  EXPECT_FALSE(methods::isEmpty(-0.25));
  // As with JSON, false is a value. An overload that let bool convert to a number would break
  // this.
  EXPECT_FALSE(methods::isEmpty(false));
  EXPECT_FALSE(methods::isEmpty(true));
  EXPECT_TRUE(methods::isEmpty(std::set<int>()));
  // The element is 0, but only the size counts.
  EXPECT_FALSE(methods::isEmpty(std::set<int>{0}));
  EXPECT_TRUE(methods::isEmpty(QSet<QString>()));
  EXPECT_TRUE(methods::isEmpty(QStringList()));
  EXPECT_TRUE(methods::isEmpty(QVariantMap()));
  EXPECT_FALSE(methods::isEmpty(QVariantMap{{"a", 1}}));
  EXPECT_TRUE(methods::isEmpty(std::vector<int>()));
  EXPECT_TRUE(methods::isNotEmpty(QStringList{"a"}));
}

// ---- launchOuterUrl ----

class LaunchOuterUrl : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    // The opener refers to this fixture, so TearDown() has to put the previous one back before the
    // fixture is destroyed. It records the address instead of starting a browser.
    previous = methods::setUrlOpener([this](const QUrl& url) {
      opened.append(url);
      return openerSucceeds;
    });
  }
  void TearDown() override { methods::setUrlOpener(previous); }

  // The failure text of launchOuterUrl, or none when it completed.
  static std::optional<QString> failureOf(const QString& uri) {
    // The address is a parameter by value, so it lives in the coroutine's frame for as long as the
    // task runs.
    auto run = [](QString uri) -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> failure;
      try {
        co_await methods::launchOuterUrl(uri);
      } catch (const methods::MethodsError& error) {
        failure = error.text();
        // what() must carry the same message in UTF-8, for handlers that know only the standard
        // exception type.
        EXPECT_EQ(QString::fromUtf8(error.what()), error.text());
      }
      co_return failure;
    };
    // Runs an event loop until the task has ended, which lets a plain test call a coroutine.
    return QCoro::waitFor(run(uri));
  }

  methods::UrlOpener previous;
  QList<QUrl> opened;
  // Read on each call of the opener, so a test can change it after SetUp().
  bool openerSucceeds = true;
};

TEST_F(LaunchOuterUrl, OnlyWebAddressesReachTheBrowser) {
  // An address passes with the scheme http or https, in any letter case, and a host.
  // "https:no-host" has the right scheme but is refused, since what follows is a path.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/promo?id=3", true},
      {"http://example.com", true},
      {"HTTPS://Example.COM/a", true},
      {"file:///etc/passwd", false},
      {"file://localhost/etc/passwd", false},
      {"/etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"ftp://example.com/file", false},
      {"smb://host/share", false},
      {"https:no-host", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& [uri, opens] : cases) {
    // The list gathers addresses across the loop, so each case starts it afresh.
    opened.clear();
    const auto failure = failureOf(uri);
    if (opens) {
      EXPECT_EQ(failure, std::nullopt) << uri;
      ASSERT_EQ(opened.size(), 1) << uri;
      EXPECT_EQ(opened[0], QUrl(uri)) << uri;
    } else {
      // The message repeats the address as it was given, and the opener is not called at all.
      EXPECT_EQ(failure, QStringLiteral("无法打开链接 ") + uri) << uri;
      EXPECT_TRUE(opened.isEmpty()) << uri;
    }
  }
}

TEST_F(LaunchOuterUrl, FailureOfTheSystemIsReported) {
  openerSucceeds = false;
  EXPECT_EQ(failureOf("https://example.com/x"), "无法打开链接 https://example.com/x");
  // The opener was asked once and answered false. The message is the same as for a refused
  // address, so this count tells the two apart.
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(LaunchOuterUrl, SetUrlOpenerReturnsTheReplacedOne) {
  int calls = 0;
  // Replaces the fixture's opener and receives it as the return value, which the direct call below
  // proves: the address lands in `opened`.
  auto mine = methods::setUrlOpener([&calls](const QUrl&) {
    ++calls;
    return true;
  });
  EXPECT_EQ(failureOf("https://example.com"), std::nullopt);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine(QUrl("https://example.com/y")));  // the fixture's opener
  // The one entry comes from the direct call; the launch before it went to the counting opener.
  EXPECT_EQ(opened.size(), 1);
  // Put back before `calls`, which the replaced opener refers to, goes out of scope.
  methods::setUrlOpener(mine);
}

// ---- ensurePageControllerReady ----

// A clock that moves only when waited on, so a minute of polling takes no time at all.
struct FakeClock {
  std::chrono::microseconds now{1'000'000};
  std::vector<std::chrono::milliseconds> waits;

  // Both functions refer to this object, so the clock must outlive the polling that uses them. The
  // wait finishes without suspending: it notes the delay, moves the time on and returns.
  methods::PollClock poll() {
    return {.now = [this] { return now; },
            .wait = [this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
              waits.push_back(delay);
              now += delay;
              co_return;
            }};
  }
};

TEST(EnsurePageControllerReady, PollsEvery50MsUntilAttachedStoppedOrAMinutePassed) {
  test_support::offscreenApplication();
  // Far above the 1201 rounds that the longest case takes.
  constexpr int never = 1'000'000;
  struct Case {
    const char* name;
    int attachedFromCheck;  // isAttached() is true from this call on (1-based)
    int stopFromCall;       // stopTest() is true from this call on (1-based)
    bool expected;
    std::size_t waits;
  };
  // In the first case both tests are true at once and the result is true, so attachment is looked
  // at before the stop test. The limit is 60 s inclusive: 1200 waits of 50 ms are exactly 60'000
  // ms and the check after them still counts, while the next wait makes 60'050 ms and ends the
  // polling.
  const Case cases[] = {
      {"attached at once", 1, 1, true, 0},
      {"attached on the third check", 3, never, true, 2},
      {"stopped before any wait", never, 1, false, 0},
      {"stopped on the fourth test", never, 4, false, 3},
      {"attached exactly at the limit", 1201, never, true, 1200},
      {"gives up once more than 60 s passed", never, never, false, 1201},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    int checks = 0;
    int stopCalls = 0;
    // Both counters go up before the comparison, so the first call is number 1. "Attached on the
    // third check" therefore means two waits in between.
    const bool result = QCoro::waitFor(methods::ensurePageControllerReady(
        [&] { return ++checks >= c.attachedFromCheck; },
        [&] { return ++stopCalls >= c.stopFromCall; }, clock.poll()));
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(clock.waits.size(), c.waits) << c.name;
    // ASSERT ends the test at the first wrong delay, where EXPECT could report up to 1201 of them.
    for (const auto delay : clock.waits) ASSERT_EQ(delay, 50ms) << c.name;
  }
}

TEST(EnsurePageControllerReady, WithoutAStopTestItWaitsForTheController) {
  test_support::offscreenApplication();
  FakeClock clock;
  int checks = 0;
  // An empty function as the stop test means there is none to ask. The fifth check succeeds, after
  // four waits.
  EXPECT_TRUE(QCoro::waitFor(
      methods::ensurePageControllerReady([&] { return ++checks >= 5; }, {}, clock.poll())));
  EXPECT_EQ(clock.waits.size(), 4u);
}

TEST(EnsurePageControllerReady, WaitsOnTheEventLoopWithRealTimers) {
  test_support::offscreenApplication();
  bool attached = false;
  // Only the event loop can attach the controller: a wait that blocked it would time out.
  QTimer::singleShot(120ms, [&] { attached = true; });
  // The task starts at once and runs up to its first wait. That it is not ready on the next line
  // shows that control came back while the polling was still going on.
  auto task = methods::ensurePageControllerReady([&] { return attached; }, [] { return false; });
  EXPECT_FALSE(task.isReady());
  EXPECT_TRUE(QCoro::waitFor(task));

  bool disposed = false;
  QTimer::singleShot(80ms, [&] { disposed = true; });
  // Attachment never happens here, so a true stop test is what ends the wait long before the
  // minute is over, and the answer is false.
  EXPECT_FALSE(QCoro::waitFor(
      methods::ensurePageControllerReady([] { return false; }, [&] { return disposed; })));
}

}  // namespace
