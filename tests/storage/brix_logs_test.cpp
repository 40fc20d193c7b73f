// The application log: exact bytes of entries, the stack lines, the file's life across runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <thread>
#include <vector>

#include "commons/log/brix_logger.h"
#include "commons/log/brix_logs.h"
#include "temp_app_dir.h"

namespace {

// The logger writes these colour codes into the file itself, so the exact comparisons below need
// them around every expected line.
const QString kRed = QStringLiteral("\x1b[38;5;196m");
const QString kReset = QStringLiteral("\x1b[0m");

// Wraps a single line. Text that spans several lines needs one call per line, because the logger
// closes the colour before each line break.
QString red(const QString& line) { return kRed + line + kReset; }

// Passed to the logger as its clock, so entries carry a known time. The single-digit values also
// pin the zero padding: 5, 6, 7 must appear as 05:06:07.
QDateTime fixedTime() { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); }

// Opens without text mode, so line ends are compared as written. The marker for a file that cannot
// be opened keeps a missing log distinct from an empty one.
QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(file.readAll());
}

stacktrace::StackTrace frames(int count) {
  std::vector<stacktrace::StackFrame> list;
  for (int i = 0; i < count; ++i) {
    list.push_back({"caller" + std::to_string(i) + "()", "/src/screen.cpp", 10 + i, "/opt/app.so"});
  }
  return stacktrace::StackTrace(std::move(list));
}

// Writes the entries through a fresh facility, as one run would, and returns the file.
QString logged(const std::function<void(BrixLogger&)>& entries) {
  test_support::TempAppDir dir;
  const QString path = dir.file("rendering.log");
  {
    // The inner block destroys the logger before the file is read. Entries are written on another
    // thread, so reading while the logger is alive could miss some of them.
    BrixLogger logger(path, fixedTime);
    entries(logger);
  }
  return readAll(path);
}

// Pins the order within an entry: the error first, then the stack, and the message with its time
// and level last.
TEST(BrixLogs, EntryWithErrorHasErrorStackAndMessageLines) {
  const QString text = logged(
      [](BrixLogger& log) { log.log("Api Exception", QStringLiteral("(6)连接异常"), frames(2)); });
  EXPECT_EQ(text, red("(6)连接异常") + "\n" +                              //
                      red("#0   caller0() (/src/screen.cpp:10)") + "\n" +  //
                      red("#1   caller1() (/src/screen.cpp:11)") + "\n" +  //
                      red("⛔ 2026-03-04 05:06:07 [ Level.error ] Api Exception") + "\n");
}

// The stack belongs to the error: without one, the three frames passed here leave no trace in the
// file.
TEST(BrixLogs, EntryWithoutErrorIsOneLineEvenWithAStack) {
  const QString text = logged([](BrixLogger& log) { log.log("hello", std::nullopt, frames(3)); });
  EXPECT_EQ(text, red("⛔ 2026-03-04 05:06:07 [ Level.error ] hello") + "\n");
}

TEST(BrixLogs, MultiLineMessageAndErrorGiveOneLineEach) {
  const QString text = logged(
      [](BrixLogger& log) { log.log("first\nsecond", QStringLiteral("e1\ne2"), frames(0)); });
  // Only message lines carry the sign, and only the first of them the time and level. Error lines
  // stand bare.
  EXPECT_EQ(text, red("e1") + "\n" + red("e2") + "\n" +
                      red("⛔ 2026-03-04 05:06:07 [ Level.error ] first") + "\n" + red("⛔ second") +
                      "\n");
}

TEST(BrixLogs, StackKeepsThirtyCallerFramesAndDropsLogAndRuntimeFrames) {
  // These three frames come first on purpose. They must be dropped before numbering and before the
  // limit of thirty is applied, or caller0() would not be #0.
  std::vector<stacktrace::StackFrame> list{
      {"BrixLogs::log(QString const&)", "/src/brix_logs.cpp", 3, "/opt/app.so"},
      {"__libc_start_main", "", 0, "/lib/x86_64-linux-gnu/libc.so.6"},
      {"std::function<void ()>::operator()() const", "", 0, "/usr/lib/libstdc++.so.6"},
  };
  const auto callers = frames(40);
  for (const auto& frame : callers.frames()) list.push_back(frame);
  const QString text = logged(
      [&](BrixLogger& log) { log.log("m", QStringLiteral("boom"), stacktrace::StackTrace(list)); });
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  // One error line, thirty of the forty callers and one message line. Index 0 is the error, so
  // lines[30] holds frame #29, whose source line is 10 + 29 = 39.
  ASSERT_EQ(lines.size(), 1 + 30 + 1);
  EXPECT_EQ(lines[1], red("#0   caller0() (/src/screen.cpp:10)"));
  EXPECT_EQ(lines[30], red("#29   caller29() (/src/screen.cpp:39)"));
  EXPECT_FALSE(text.contains("BrixLogs::log"));
  EXPECT_FALSE(text.contains("libc.so"));
}

TEST(BrixLogs, CapturesTheCallersStackWhenNoneIsGiven) {
  // The empty braces pass no stack, so the logger has to take one itself. The lambda is compiled
  // inside the test's class, which puts the test's name into its function name.
  const QString text = logged([](BrixLogger& log) { log.log("m", QStringLiteral("boom"), {}); });
  EXPECT_TRUE(text.contains("#0   ")) << text.toStdString();
  EXPECT_TRUE(text.contains("BrixLogs_CapturesTheCallersStackWhenNoneIsGiven"))
      << text.toStdString();
}

// The logger takes a caller's stack as addresses and reads them on its writer thread: read on
// another thread, they must give the frames the caller's own reading gives.
std::vector<std::string> functionsOf(const stacktrace::StackTrace& stack) {
  // Only function names are compared, since two stacks taken on different lines of one test differ
  // in the line number of their first frame.
  std::vector<std::string> functions;
  for (const auto& frame : stack.frames()) functions.push_back(frame.function);
  return functions;
}

TEST(BrixLogs, StackAddressesReadOnAnotherThreadGiveTheCallersFrames) {
  const stacktrace::StackTrace here = stacktrace::StackTrace::current();
  // The stack must be taken on the very next line. Anything inserted between the two, even a
  // comment, makes the expected line number wrong.
  const int takenAt = __LINE__ + 1;
  const stacktrace::StackAddresses taken = stacktrace::StackAddresses::current();
  stacktrace::StackTrace there;
  // The thread writes to a local by reference, so it must be joined before the result is looked
  // at.
  std::thread reader([&] { there = taken.resolve(); });
  reader.join();
  // Two empty stacks would compare equal, and front() needs at least one frame, so both are
  // checked first.
  ASSERT_FALSE(here.empty());
  ASSERT_FALSE(there.empty());
  EXPECT_EQ(functionsOf(there), functionsOf(here));
  // The first frame is this test, at the line where the stack was taken.
  const stacktrace::StackFrame& first = there.frames().front();
  EXPECT_TRUE(first.file.ends_with("brix_logs_test.cpp")) << there.toString();
  EXPECT_EQ(first.line, takenAt) << there.toString();
}

TEST(BrixLogs, QueryStringsOfAddressesNeverReachTheFile) {
  // The message and the error each hold an address. The whole query goes, not just chosen keys,
  // and the text after the address stays: "login?mobile=1&password=secret failed" becomes "login?…
  // failed".
  const QString text = logged([](BrixLogger& log) {
    log.log("GET https://api.example.com/api/user/login?mobile=1&password=secret failed",
            QStringLiteral("Connection refused: http://h:1/api/x?code=123456"), frames(0));
  });
  EXPECT_FALSE(text.contains("secret"));
  EXPECT_FALSE(text.contains("123456"));
  EXPECT_TRUE(text.contains("https://api.example.com/api/user/login?… failed"));
  EXPECT_TRUE(text.contains("http://h:1/api/x?…"));
}

TEST(BrixLogs, EntriesKeepTheirOrder) {
  const QString text = logged([](BrixLogger& log) {
    // Entries without an error take one line each, so line i must belong to entry i.
    for (int i = 0; i < 200; ++i) log.log(QString::number(i), std::nullopt, std::nullopt);
  });
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(lines[i].endsWith(QString::number(i) + kReset));
}

// Each run of the client is a forked child here, so the process-wide log starts afresh.
TEST(BrixLogsRuns, FileIsEmptiedByARunsFirstEntryAndUntouchedByASilentRun) {
  // The fast style forks and carries on in the child, which therefore shares this folder. The
  // threadsafe style would run the test again from its start in the child, with a folder of its
  // own.
  GTEST_FLAG_SET(death_test_style, "fast");
  test_support::TempAppDir dir;
  // The log does not create its folder, as the last test here shows, so it has to exist before the
  // first run.
  QDir().mkpath(dir.file("logs"));
  const QString path = dir.file("logs/rendering.log");

  // A null message stands for a run that logs nothing. The flush comes before the exit so that the
  // entry is in the file when the parent reads it.
  const auto run = [](const char* message) {
    if (message) BrixLogs::error(message);
    BrixLogs::flush();
    std::exit(0);
  };
  EXPECT_EXIT(run("first run"), testing::ExitedWithCode(0), "");
  const QString afterFirst = readAll(path);
  EXPECT_TRUE(afterFirst.contains("first run"));

  EXPECT_EXIT(run(nullptr), testing::ExitedWithCode(0), "");
  // Neither starting nor flushing may touch the file; only an entry empties it.
  EXPECT_EQ(readAll(path), afterFirst);

  EXPECT_EXIT(run("second run"), testing::ExitedWithCode(0), "");
  const QString afterSecond = readAll(path);
  EXPECT_FALSE(afterSecond.contains("first run"));
  // The sign appears once per message line, so a count of one means a single entry is left.
  EXPECT_EQ(afterSecond.count("⛔"), 1);
}

TEST(BrixLogsRuns, MissingLogFolderLosesEntriesWithoutFailingTheCaller) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test_support::TempAppDir dir;
  // Exit code 0 shows that both the call and the flush return normally although nothing can be
  // written.
  EXPECT_EXIT(
      {
        BrixLogs::error("lost", QStringLiteral("e"));
        BrixLogs::flush();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(QFile::exists(dir.file("logs/rendering.log")));
}

}  // namespace
