// The runner's utility functions: deleting files by pattern, paths under the application
// folder, the formatted local time, the process search and the tracer check.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <optional>

#include "app/crash_clock.h"
#include "app/debugger.h"
#include "scoped_env.h"
#include "temp_app_dir.h"
#include "utils/app_path.h"
#include "utils/delete_files.h"
#include "utils/format_now.h"
#include "utils/process_search.h"

namespace {

// Folders are listed along with files, so a folder that must survive a deletion shows up too. The
// explicit sort gives a fixed order in which the result can be compared with a literal list, so
// the lists of expected names have to be written in sorted order.
QStringList Entries(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

// Creates an empty file, or empties an existing one. A failed ASSERT returns only from this
// helper, so the calling test is marked as failed but goes on.
void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(DeleteFilesByPattern, DeletesTheMatchingFilesOfTheFolder) {
  struct Case {
    const char* name;
    QStringList files;
    const char* pattern;
    bool trailing_slash;
    QStringList remaining;
  };
  // The pattern has to match the whole name: "log" stays because it has no dot, and "a.log.bak"
  // because it does not end in ".log".
  const Case cases[] = {
      {"folder without a trailing slash",
       {"a.log", "b.log", "c.txt", "log"},
       "*.log",
       false,
       {"c.txt", "log"}},
      {"folder with a trailing slash", {"a.log", "b.log", "c.txt"}, "*.log", true, {"c.txt"}},
      {"hidden and rotated files",
       {".x.log", "lumo-running.1.log", "a.log.bak"},
       "*.log",
       false,
       {"a.log.bak"}},
      {"nothing matches", {"a.txt"}, "*.log", false, {"a.txt"}},
      {"empty folder", {}, "*.log", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    for (const auto& file : c.files) Touch(dir.filePath(file));
    const std::string folder = dir.path().toStdString() + (c.trailing_slash ? "/" : "");
    // Success means that nothing was left undeleted, so the call also returns true when no file
    // matches or the folder is empty.
    EXPECT_TRUE(DeleteFilesByPattern(folder, c.pattern));
    EXPECT_EQ(Entries(dir.path()), c.remaining);
  }
  QTemporaryDir dir;
  // A folder that does not exist counts as having nothing to delete, not as a failure.
  EXPECT_TRUE(DeleteFilesByPattern(dir.filePath("missing").toStdString(), "*.log"));
}

TEST(DeleteFilesByPattern, StopsAtTheFirstEntryItCannotDelete) {
  QTemporaryDir dir;
  for (int i = 0; i < 24; ++i) Touch(dir.filePath(QStringLiteral("%1.log").arg(i)));
  // A matching folder cannot be deleted as a file.
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub.log"));
  // With a file inside, the folder cannot be removed by a call that takes empty folders either,
  // such as remove().
  Touch(dir.filePath("sub.log/inner.txt"));

  // The order in which the folder lists its entries decides what goes before the stop.
  QStringList before;
  QStringList after;
  // Read with readdir and left unsorted, because the expectation rests on the folder's own order,
  // which should be the same for the next listing while nothing in it changes. If "sub.log" came
  // first, `before` would be empty and all 24 files would have to survive.
  DIR* listing = ::opendir(QFile::encodeName(dir.path()).constData());
  ASSERT_NE(listing, nullptr);
  bool passed = false;
  while (const dirent* entry = ::readdir(listing)) {
    const QString name = QString::fromUtf8(entry->d_name);
    if (!name.endsWith(".log")) continue;
    if (name == "sub.log") {
      // From here on, names belong to the files that the deletion must not reach.
      passed = true;
    } else {
      (passed ? after : before) << name;
    }
  }
  ::closedir(listing);

  EXPECT_FALSE(DeleteFilesByPattern(dir.path().toStdString(), "*.log"));
  const QStringList remaining = Entries(dir.path());
  for (const auto& name : before) EXPECT_FALSE(remaining.contains(name)) << name.toStdString();
  for (const auto& name : after) EXPECT_TRUE(remaining.contains(name)) << name.toStdString();
  EXPECT_TRUE(remaining.contains("sub.log"));
}

TEST(AppPath, JoinsThePartsUnderTheApplicationFolderAndCreatesTheFolderPart) {
  test_support::TempAppDir app;
  const std::string root = app.path().toStdString() + "/";
  using Make = std::string (*)(const std::vector<std::string>&, bool);
  // The function pointer lets each row choose its variant. The rows pin down the difference: for a
  // missing "a/", MakeAppPath does not create "a/b/" but still returns the path, while
  // MakeAppPathW creates "c/" and "c/d/" and also turns backslashes into slashes. Parts are joined
  // as they stand, so each folder part brings its own separator: "e/" and "f" give "e/f".
  struct Case {
    const char* name;
    Make make;
    std::vector<std::string> parts;
    bool create;
    std::string expected;
    const char* created;      // folder that exists afterwards, or null
    const char* not_created;  // folder that does not, or null
  };
  const Case cases[] = {
      {"file in a new folder",
       MakeAppPath,
       {"screenshot/", "phone@1.png"},
       true,
       "screenshot/phone@1.png",
       "screenshot",
       nullptr},
      {"one level only", MakeAppPath, {"a/b/", "f.txt"}, true, "a/b/f.txt", nullptr, "a"},
      {"missing parents too", MakeAppPathW, {"c/d/", "f.txt"}, true, "c/d/f.txt", "c/d", nullptr},
      {"backslashes become slashes",
       MakeAppPathW,
       {"logs\\", "x.log"},
       true,
       "logs/x.log",
       "logs",
       nullptr},
      {"folder only", MakeAppPathW, {"dumps/"}, true, "dumps/", "dumps", nullptr},
      {"without creation", MakeAppPathW, {"e/", "f"}, false, "e/f", nullptr, "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(c.parts, c.create), root + c.expected);
    if (c.created) {
      EXPECT_TRUE(QDir(app.file(c.created)).exists());
    }
    if (c.not_created) {
      EXPECT_FALSE(QDir(app.file(c.not_created)).exists());
    }
  }
  EXPECT_EQ(AppFolder(), root);

  // What ships with the program stays beside the executable, wherever the user's files go.
  const std::string program =
      QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath().toStdString() + "/";
  // If the two folders were the same, the checks below could not tell a program path from an
  // application path.
  ASSERT_NE(program, root);
  EXPECT_EQ(ProgramFolder(), program);
  EXPECT_EQ(MakeProgramPath({"resources\\themes/", "a.png"}), program + "resources/themes/a.png");
}

TEST(FormatNow, FormatsTheLocalTimeWithOptionalMilliseconds) {
  // One second of slack on either side lets the clock tick between the calls.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  const QString stamp = QString::fromStdString(FormatNow("%Y%m%d%H%M%S", false));
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  ASSERT_TRUE(QRegularExpression("^\\d{14}$").match(stamp).hasMatch()) << stamp.toStdString();
  const QDateTime parsed = QDateTime::fromString(stamp, "yyyyMMddHHmmss");
  // The stamp holds whole seconds only, so the lower bound is cut to its whole second as well:
  // 10:00:04.900 becomes 10:00:04.000.
  EXPECT_GE(parsed, before.addMSecs(-before.time().msec()));
  EXPECT_LE(parsed, after);

  const QString with_ms = QString::fromStdString(FormatNow("%Y-%m-%d-%H-%M-%S", true));
  EXPECT_TRUE(QRegularExpression("^\\d{4}(-\\d{2}){5}\\.\\d{3}$").match(with_ms).hasMatch())
      << with_ms.toStdString();
}

TEST(CrashClock, GivesTheLocalOffsetOfEveryMomentAcrossDaylightSavingChanges) {
  // Central European time; summer time from 2026-03-29 01:00 to 2026-10-25 01:00 UTC.
  std::optional<test_support::ScopedEnv> zone(std::in_place, "TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  // Both changes fall at 01:00 UTC: the zone rule switches at 02:00 local time in March, one hour
  // ahead of UTC, and at 03:00 local time in October, two hours ahead.
  constexpr std::int64_t kSummerStarts = 1774746000;
  constexpr std::int64_t kSummerEnds = 1792890000;
  // Built a week before the change, as at a start-up in winter.
  crash_clock::RefreshAround(kSummerStarts - 7 * 86400);

  struct Case {
    std::int64_t utc;
    std::int64_t offset;
  };
  // The second of the change already has the new offset, and the second before it still has the
  // old one.
  for (const Case c : {Case{kSummerStarts - 1, 3600}, Case{kSummerStarts, 7200},
                       Case{kSummerStarts + 100 * 86400, 7200}, Case{kSummerEnds - 1, 7200},
                       Case{kSummerEnds, 3600}}) {
    EXPECT_EQ(crash_clock::OffsetAt(c.utc), c.offset) << c.utc;
  }
  // Hour by hour over the span, the C library's own answer.
  for (std::int64_t utc = kSummerStarts - 7 * 86400; utc < kSummerStarts + 390 * 86400;
       utc += 3600) {
    // The span is 397 days, or 9528 hourly steps, and takes in the next spring's change too, all
    // answered after the single RefreshAround call above.
    const std::time_t at = static_cast<std::time_t>(utc);
    std::tm local{};
    ASSERT_NE(localtime_r(&at, &local), nullptr);
    // An ASSERT, so that a wrong table reports its first bad hour and not thousands of them. Both
    // sides are seconds east of UTC.
    ASSERT_EQ(crash_clock::OffsetAt(utc), local.tm_gmtoff) << utc;
  }
  // The order matters: tzset reads TZ from the environment, so the override has to be gone first.
  zone.reset();
  tzset();  // the other tests see the machine's own zone again
}

TEST(ProcessSearch, FindsProcessesByExecutableNameWithoutRegardToCase) {
  std::vector<std::unique_ptr<QProcess>> sleepers;
  // Two processes of the same name show that the search returns every match and does not stop at
  // the first.
  for (int i = 0; i < 2; ++i) {
    auto sleeper = std::make_unique<QProcess>();
    sleeper->start("sleep", {"30"});
    // The process id is valid, and the program running under its own name, only once the start has
    // completed.
    ASSERT_TRUE(sleeper->waitForStarted());
    sleepers.push_back(std::move(sleeper));
  }
  const std::vector<long> ids = ProcessIdsByName("SLEEP");
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  for (const auto& sleeper : sleepers) {
    // Other "sleep" processes may be running on the machine, so the test looks for its own ids and
    // does not compare the whole list.
    EXPECT_NE(std::find(ids.begin(), ids.end(), sleeper->processId()), ids.end());
  }
  // The test looks for itself here, so its executable must be named runner_test, in whatever case.
  const std::vector<long> own = ProcessIdsByName("Runner_Test");
  EXPECT_NE(std::find(own.begin(), own.end(), ::getpid()), own.end());
  EXPECT_TRUE(ProcessIdsByName("no-such-program").empty());
  for (const auto& sleeper : sleepers) sleeper->kill();
}

TEST(Debugger, ReadsTheTracerFromTheProcessStatus) {
  struct Case {
    const char* status;
    long tracer;
  };
  // The field name must begin a line, so "NotTracerPid" does not count, and the value must be a
  // number to its end: "12x" gives 0, not 12. A tab or a space may follow the colon. Zero stands
  // both for no tracer and for a field that is missing or unreadable.
  const Case cases[] = {
      {"Name:\tlumo_mobile\nState:\tS\nTracerPid:\t0\nUid:\t0\n", 0},
      {"Name:\tlumo_mobile\nTracerPid:\t4321\nUid:\t0\n", 4321},
      {"TracerPid: 77\n", 77},
      {"Name:\tx\nNotTracerPid:\t5\n", 0},
      {"Name:\tx\nTracerPid:\tabc\n", 0},
      {"Name:\tx\nTracerPid:\t12x\n", 0},
      {"Name:\tx\n", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TracerPidFromStatus(c.status), c.tracer) << c.status;
  }
}

}  // namespace
