// The real lumo_mobile as a process: single instance, the log folder, crash dumps and a missing
// application. Each test installs a copy of the runner in a temporary folder (with the test
// application as data/app.so), which is also its application folder and, below it, its runtime
// folder for the single-instance lock and channel (or its temporary folder, for the starts
// without a runtime folder).
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Generous for a sanitised build on a busy machine; waits end as soon as the condition holds.
constexpr int kTimeoutMs = 60000;

class RunnerInstall {
 public:
  explicit RunnerInstall(bool with_application = true) {
    if (!_dir.isValid()) throw std::runtime_error("no temporary folder");
    if (!QFile::copy(RUNNER_EXECUTABLE, file("lumo_mobile"))) {
      throw std::runtime_error("cannot copy the runner");
    }
    QFile(file("lumo_mobile"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (with_application) {
      QDir(_dir.path()).mkdir("data");
      QFile::link(RUNNER_TEST_APP, file("data/app.so"));
    }
    QDir(_dir.path()).mkdir("runtime");
    QFile(file("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QString file(const QString& relative) const { return _dir.filePath(relative); }

  // Later starts run without $XDG_RUNTIME_DIR, with `folder` as their temporary folder.
  void withoutRuntimeFolder(const QString& folder) { _temporary = folder; }

  // Starts the runner with its own folder as the application folder.
  std::unique_ptr<QProcess> start(const QStringList& arguments = {},
                                  const QProcessEnvironment& extra = {}) const {
    return launch(file("lumo_mobile"), arguments, extra);
  }

  // Starts the runner through `launcher` (a program and the arguments that come before the
  // runner's path), as a debugger or a changed personality starts it.
  std::unique_ptr<QProcess> startThrough(const QStringList& launcher,
                                         const QStringList& arguments = {},
                                         const QProcessEnvironment& extra = {}) const {
    return launch(launcher.first(), launcher.mid(1) << file("lumo_mobile") << arguments, extra);
  }

  // The lines the test application wrote to window_events.txt so far.
  QStringList events() const {
    QFile events(file("window_events.txt"));
    if (!events.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(events.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  // Waits until `line` has been written `count` times.
  bool waitForEvent(const QString& line, int count = 1) const {
    QDeadlineTimer deadline(kTimeoutMs);
    while (events().count(line) < count) {
      if (deadline.hasExpired()) return false;
      QThread::msleep(20);
    }
    return true;
  }

 private:
  std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments,
                                   const QProcessEnvironment& extra) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VEYRA_APP_DIR");
    if (_temporary.isEmpty()) {
      environment.insert("XDG_RUNTIME_DIR", file("runtime"));
    } else {
      environment.remove("XDG_RUNTIME_DIR");
      environment.insert("TMPDIR", _temporary);
    }
    environment.insert("LD_LIBRARY_PATH", RUNNER_LIBRARY_DIR);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert(extra);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(_dir.path());
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  QTemporaryDir _dir;
  QString _temporary;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A single-instance lock held by a live process that is no runner: this test.
std::unique_ptr<QLockFile> PlantLock(const QString& path) {
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(0);
  EXPECT_TRUE(lock->tryLock(0)) << path.toStdString();
  return lock;
}

// What others can leave in a shared temporary folder under a name the client might use.
enum class Hostile { kWorldWritable, kOtherUsers, kLink };

// Makes `path` a folder of that kind with a lock planted in it.
void MakeHostile(const QString& path, Hostile form,
                 std::vector<std::unique_ptr<QLockFile>>& planted) {
  const QString folder = form == Hostile::kLink ? path + ".elsewhere" : path;
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  planted.push_back(PlantLock(folder + "/lumo_mobile.lock"));
  if (form == Hostile::kLink) ASSERT_TRUE(QFile::link(folder, path));
  if (form == Hostile::kOtherUsers) {
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
  }
}

// Ends a runner that is still running.
void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(kTimeoutMs)) process.kill();
  process.waitForFinished();
}

TEST(RunnerProcess, ASecondStartWhileTheFirstWindowIsVisibleEndsWithCodeZero) {
  RunnerInstall install;
  auto first = install.start();
  ASSERT_TRUE(install.waitForEvent("shown"));

  auto second = install.start();
  ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
  // The second start loaded no application and the first one goes on.
  EXPECT_EQ(install.events().count("started"), 1);
  EXPECT_EQ(first->state(), QProcess::Running);
  Stop(*first);
}

TEST(RunnerProcess, ASecondStartWhileTheFirstWindowIsHiddenEndsWithCodeOneAndShowsIt) {
  RunnerInstall install;
  auto first = install.start({"hidden"});
  ASSERT_TRUE(install.waitForEvent("started"));
  EXPECT_EQ(install.events().count("shown"), 0);

  auto second = install.start();
  ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 1) << second->readAllStandardError().toStdString();
  EXPECT_TRUE(install.waitForEvent("shown"));
  EXPECT_EQ(install.events().count("started"), 1);
  Stop(*first);
}

TEST(RunnerProcess, UnderADebuggerOnlyTheInstanceListedLastIsSearched) {
  // A tracer makes the runner see a debugger; the leak checker cannot run under one.
  const QStringList debugger = {"strace", "-o", "/dev/null", "-e", "trace=none"};
  QProcessEnvironment traced;
  traced.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
  {
    // Alone, the list holds this process only: no search, an ordinary start (and close).
    RunnerInstall install;
    auto alone = install.startThrough(debugger, {"close"}, traced);
    ASSERT_TRUE(alone->waitForFinished(kTimeoutMs));
    EXPECT_EQ(alone->exitCode(), 0) << alone->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
  }
  RunnerInstall install;
  auto first = install.start();
  ASSERT_TRUE(install.waitForEvent("shown"));

  // Without a debugger a second start finds the visible first window and ends with code 0.
  // Under one, the search looks at the process listed last, the new one, which has no window
  // yet; the single-instance lock then raises the first window and the start ends with code 1.
  auto second = install.startThrough(debugger, {}, traced);
  ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 1) << second->readAllStandardError().toStdString();
  EXPECT_EQ(install.events().count("started"), 1);
  EXPECT_EQ(first->state(), QProcess::Running);
  Stop(*first);
}

TEST(RunnerProcess, AThirtyTwoBitSystemIsRefusedBeforeAnythingStarts) {
  RunnerInstall install;
  // The machine as a 32-bit system reports itself.
  auto runner = install.startThrough({"setarch", "i686"});
  // The refusal also goes to standard error, before its box waits for the user.
  QByteArray errors;
  QDeadlineTimer deadline(kTimeoutMs);
  while (!errors.contains("目前只兼容 64 位 Win7+ 系统") && !deadline.hasExpired() &&
         runner->state() == QProcess::Running) {
    runner->waitForReadyRead(100);
    errors += runner->readAllStandardError();
  }
  EXPECT_TRUE(errors.contains("目前只兼容 64 位 Win7+ 系统")) << errors.toStdString();
  EXPECT_EQ(runner->state(), QProcess::Running) << "no box waited for the user";
  EXPECT_TRUE(install.events().isEmpty()) << "the application was started";
  EXPECT_FALSE(QDir(install.file("logs")).exists()) << "the log was set up";
  Stop(*runner);
}

TEST(RunnerProcess, TheLockOfAnInstanceThatIsGoneDoesNotBlockANewStart) {
  RunnerInstall install;
  auto first = install.start();
  ASSERT_TRUE(install.waitForEvent("shown"));
  first->kill();  // no chance to release the lock or the channel's socket
  ASSERT_TRUE(first->waitForFinished(kTimeoutMs));
  ASSERT_TRUE(QFile::exists(install.file("runtime/lumo_mobile.lock")));

  auto next = install.start();
  ASSERT_TRUE(install.waitForEvent("shown", 2));
  EXPECT_EQ(next->state(), QProcess::Running);

  // And it is the instance that later starts reach.
  auto third = install.start();
  ASSERT_TRUE(third->waitForFinished(kTimeoutMs));
  EXPECT_EQ(third->exitCode(), 0);
  Stop(*next);
}

TEST(RunnerProcess, TheLogFolderIsClearedOfLogFilesAndTheLogIsFlushedWhenTheWindowCloses) {
  RunnerInstall install;
  QDir(install.file(".")).mkdir("logs");
  for (const char* name : {"logs/old.log", "logs/lumo-running.1.log", "logs/keep.txt"}) {
    QFile file(install.file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier run\n");
  }

  // The test application writes an info line (held in the buffer without a debugger) and closes
  // the window, which ends the process.
  auto runner = install.start({"close"});
  ASSERT_TRUE(runner->waitForFinished(kTimeoutMs));
  EXPECT_EQ(runner->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(runner->exitCode(), 0) << runner->readAllStandardError().toStdString();

  EXPECT_FALSE(QFile::exists(install.file("logs/old.log")));
  EXPECT_FALSE(QFile::exists(install.file("logs/lumo-running.1.log")));
  EXPECT_TRUE(QFile::exists(install.file("logs/keep.txt")));
  QFile log(install.file("logs/lumo-running.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains("[Varno] [info] runner test app closes the main window"))
      << text.toStdString();
}

TEST(RunnerProcess, ASecondStartLeavesTheRunningInstancesLogFilesAlone) {
  // Handed over through the process search (a visible window) or the single-instance lock (a
  // hidden one): either way the second start ends without touching the first one's log.
  const struct {
    const char* name;
    bool hidden;
    int exit_code;
  } cases[] = {{"visible window", false, 0}, {"hidden window", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    auto first = install.start(c.hidden ? QStringList{"warn", "hidden"} : QStringList{"warn"});
    ASSERT_TRUE(install.waitForEvent("warned"));
    if (!c.hidden) ASSERT_TRUE(install.waitForEvent("shown"));
    const QString log = install.file("logs/lumo-running.log");
    const QByteArray before = ReadFile(log);
    ASSERT_TRUE(before.contains("[Varno] [warning] runner test app is running"))
        << before.toStdString();

    auto second = install.start();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), c.exit_code) << second->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    // The same file, as long as it was at least.
    EXPECT_TRUE(ReadFile(log).startsWith(before)) << ReadFile(log).toStdString();
    Stop(*first);
  }
}

TEST(RunnerProcess, WithoutARuntimeFolderHostileTemporaryFoldersAndPlantedLocksDoNotStopIt) {
  const uid_t uid = ::geteuid();
  const QString user = QString::fromLocal8Bit(::getpwuid(uid)->pw_name);
  const QString own = QStringLiteral("lumo_mobile-%1").arg(uid);
  const struct {
    const char* name;
    Hostile form;
  } cases[] = {{"world-writable folders", Hostile::kWorldWritable},
               {"another user's folders", Hostile::kOtherUsers},
               {"links to other folders", Hostile::kLink}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.form == Hostile::kOtherUsers && uid != 0) {
      std::printf("another user's folders need root to be made; not tried\n");
      continue;
    }
    RunnerInstall install;
    const QString temporary = install.file("tmp");  // stands for the shared /tmp
    ASSERT_TRUE(QDir().mkdir(temporary));
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
    std::vector<std::unique_ptr<QLockFile>> planted;
    // Qt's runtime folder without $XDG_RUNTIME_DIR, Qt's fall-back beside it, and the first
    // name the client would use, all taken by others.
    MakeHostile(temporary + "/runtime-" + user, c.form, planted);
    planted.push_back(PlantLock(temporary + "/lumo_mobile.lock"));
    MakeHostile(temporary + "/" + own, c.form, planted);
    // The next name is the client's own folder, where a lock was left by another process.
    const QString chosen = temporary + "/" + own + ".1";
    ASSERT_TRUE(QDir().mkdir(chosen));
    ASSERT_EQ(::chmod(QFile::encodeName(chosen).constData(), 0700), 0);
    planted.push_back(PlantLock(chosen + "/lumo_mobile.lock"));
    install.withoutRuntimeFolder(temporary);

    auto first = install.start();
    ASSERT_TRUE(install.waitForEvent("shown")) << first->readAllStandardError().toStdString();
    // The lock is the first instance's now, in the folder of its own.
    qint64 holder = 0;
    QString host;
    QString application;
    ASSERT_TRUE(QLockFile(chosen + "/lumo_mobile.lock").getLockInfo(&holder, &host, &application));
    EXPECT_EQ(holder, first->processId());

    // scripts/run sees it running in the same place.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", temporary);
    probe.setProcessEnvironment(environment);
    probe.start(CLIENT_RUNNING_SCRIPT, QStringList{});
    ASSERT_TRUE(probe.waitForFinished(kTimeoutMs));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    // A second start still finds the first one's window and ends.
    auto second = install.start();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    Stop(*first);
  }
}

TEST(RunnerProcess, ALogFolderThatCannotBeWrittenSendsTheLogToStandardError) {
  RunnerInstall install;
  QFile blocker(install.file("logs"));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  auto runner = install.start({"close"});
  ASSERT_TRUE(runner->waitForFinished(kTimeoutMs));
  EXPECT_EQ(runner->exitCode(), 0);
  const QString errors = QString::fromUtf8(runner->readAllStandardError());
  EXPECT_TRUE(errors.contains("logging to standard error instead")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("runner test app closes the main window")) << errors.toStdString();
}

TEST(RunnerProcess, AFatalSignalLeavesOneDumpWithABacktrace) {
  RunnerInstall install;
  auto runner = install.start();
  ASSERT_TRUE(install.waitForEvent("shown"));
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  ASSERT_EQ(::kill(static_cast<pid_t>(runner->processId()), SIGSEGV), 0);
  ASSERT_TRUE(runner->waitForFinished(kTimeoutMs));
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  EXPECT_EQ(runner->exitStatus(), QProcess::CrashExit);

  const QStringList dumps = QDir(install.file(".")).entryList({"*.dmp"}, QDir::Files);
  ASSERT_EQ(dumps.size(), 1) << dumps.join(' ').toStdString();
  const QString name = dumps.first();
  ASSERT_TRUE(QRegularExpression("^\\d{14}\\.dmp$").match(name).hasMatch()) << name.toStdString();
  const QDateTime stamp = QDateTime::fromString(name.left(14), "yyyyMMddHHmmss");
  EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
  EXPECT_LE(stamp, after);

  QFile dump(install.file(name));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(dump.readAll());
  EXPECT_TRUE(text.contains("signal 11 (SIGSEGV)")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nbacktrace:\n#0 0x")) << text.toStdString();
  // The main thread was in its event loop when the signal came.
  EXPECT_TRUE(text.contains("exec")) << text.toStdString();
}

TEST(RunnerProcess, AStackOverflowOffTheMainThreadLeavesADumpWithItsSignalAndBacktrace) {
  RunnerInstall install;
  // The address sanitiser gives its threads alternate signal stacks of its own; switched off
  // here, so the dump can only come from the stacks the runner gives every thread.
  QProcessEnvironment extra;
  extra.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":use_sigaltstack=0");
  auto runner = install.start({"overflow-thread"}, extra);
  ASSERT_TRUE(runner->waitForFinished(kTimeoutMs));
  EXPECT_EQ(runner->exitStatus(), QProcess::CrashExit);

  const QStringList dumps = QDir(install.file(".")).entryList({"*.dmp"}, QDir::Files);
  ASSERT_EQ(dumps.size(), 1) << runner->readAllStandardError().toStdString();
  QFile dump(install.file(dumps.first()));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(dump.readAll());
  EXPECT_TRUE(text.contains("signal 11 (SIGSEGV)")) << text.toStdString();
  // Written on the thread that overflowed, not on the main thread.
  const QRegularExpressionMatch ids =
      QRegularExpression("\\nprocess (\\d+), thread (\\d+)\\n").match(text);
  ASSERT_TRUE(ids.hasMatch()) << text.toStdString();
  EXPECT_NE(ids.captured(1), ids.captured(2));
  EXPECT_TRUE(text.contains("\nbacktrace:\n#0 0x")) << text.toStdString();
  EXPECT_TRUE(text.contains("OverflowTheStack")) << text.toStdString();
}

TEST(RunnerProcess, AMissingApplicationEndsTheStartWithCodeOne) {
  RunnerInstall install(false);
  auto runner = install.start();
  ASSERT_TRUE(runner->waitForFinished(kTimeoutMs));
  EXPECT_EQ(runner->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(runner->exitCode(), 1) << runner->readAllStandardError().toStdString();
  QFile log(install.file("logs/lumo-running.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("The engine did not start"));
}

}  // namespace
