// The real lumo_mobile as a process: single instance, the log folder, crash dumps and a missing
// application. Each test installs a copy of the runner in a temporary folder (with the test
// application as data/app.so, and the libraries both load from the build tree, all copies), which
// is also its application folder (holding the application folder's lock) and, below it, its
// runtime folder for the single-instance lock and channel, its cache folder (where they live
// without a runtime folder) and, for the starts without a runtime folder, its temporary folder.
// Starts as another user see folders of the install as /tmp and /run (in a mount namespace of
// their own), so that what they make there never meets the machine's; they need nothing of the
// build tree, which that user may not reach or may see another folder in place of.
// Every runner a test starts, with what started it (a tracer, a launcher), is killed when the
// test lets go of it, so a test that ends early leaves nothing running.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contained_process.h"
#include "copied_programs.h"

namespace {

using test_support::ContainedProcess;

// Generous for a sanitised build on a busy machine; waits end as soon as the condition holds.
constexpr int kTimeoutMs = 60000;

// What a start as another user sees in place of the system's own files, each when not empty.
struct SeenInstead {
  QByteArray users;      // a file in the form of /etc/passwd, as the user database
  QByteArray temporary;  // a folder, as the system's temporary folder /tmp
  QByteArray run;        // a folder, as /run (its "user" folder holding the users' runtime folders)

  bool empty() const { return users.isEmpty() && temporary.isEmpty() && run.isEmpty(); }
};

// In a process of its own (between fork and exec: system calls only), makes it see `seen` in a
// mount namespace of its own; false when it cannot.
bool SeeInstead(const SeenInstead& seen) {
  const auto bind = [](const QByteArray& source, const char* target) {
    return source.isEmpty() || ::mount(source.constData(), target, nullptr, MS_BIND, nullptr) == 0;
  };
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         bind(seen.users, "/etc/passwd") && bind(seen.temporary, "/tmp") && bind(seen.run, "/run");
}

// Whether a process of this one can see other files in place of the system's (root, with mount
// namespaces).
bool SeesOtherFiles() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(SeeInstead({"/etc/passwd", "/tmp", "/run"}) ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class RunnerInstall {
 public:
  // In a new folder in `parent`: outside /tmp (as in /var/tmp) for starts that see a folder of
  // the install as /tmp.
  explicit RunnerInstall(bool with_application = true, const QString& parent = QDir::tempPath())
      : _dir(parent + QStringLiteral("/runner-XXXXXX")), _copies(_dir.path()) {
    if (!_dir.isValid()) throw std::runtime_error("no temporary folder");
    _copies.add(RUNNER_EXECUTABLE, "lumo_mobile");
    QFile(file("lumo_mobile"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (with_application) _copies.add(RUNNER_TEST_APP, "data/app.so");
    // For the starts as another user, who may not reach the checkout.
    if (!QFile::copy(CLIENT_RUNNING_SCRIPT, file("client_running")) ||
        !QFile(file("client_running"))
             .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                             QFile::ExeOther)) {
      throw std::runtime_error("cannot copy scripts/client_running");
    }
    QDir(_dir.path()).mkdir("runtime");
    QFile(file("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // A case that ends early leaves no runner of this install behind, not even one started
  // through another program.
  ~RunnerInstall() {
    const QString executable = QFileInfo(file("lumo_mobile")).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      if (number && QFile::symLinkTarget("/proc/" + entry + "/exe") == executable) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
      }
    }
  }
  RunnerInstall(const RunnerInstall&) = delete;
  RunnerInstall& operator=(const RunnerInstall&) = delete;

  QString file(const QString& relative) const { return _dir.filePath(relative); }

  // Later starts run without $XDG_RUNTIME_DIR, with `folder` as their temporary folder.
  void withoutRuntimeFolder(const QString& folder) { _temporary = folder; }
  // Later starts run with the install's runtime folder again.
  void withRuntimeFolder() { _temporary.clear(); }

  // The environment of a start, `extra` added: the folders of this install, never the user's.
  QProcessEnvironment environment(const QProcessEnvironment& extra = {}) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VEYRA_APP_DIR");
    if (_temporary.isEmpty()) {
      environment.insert("XDG_RUNTIME_DIR", file("runtime"));
    } else {
      environment.remove("XDG_RUNTIME_DIR");
      environment.insert("TMPDIR", _temporary);
    }
    environment.insert("XDG_CACHE_HOME", file("cache"));
    environment.insert(extra);
    return environment;
  }

  // Starts the runner with its own folder as the application folder.
  std::unique_ptr<ContainedProcess> start(const QStringList& arguments = {},
                                          const QProcessEnvironment& extra = {}) const {
    return launch(file("lumo_mobile"), arguments, extra);
  }

  // Starts the runner as the user and group `user` with no other groups, which only root can,
  // seeing `seen` in place of the system's files (see SeesOtherFiles).
  std::unique_ptr<ContainedProcess> startAsUser(uid_t user, const QStringList& arguments,
                                                const QProcessEnvironment& extra,
                                                const SeenInstead& seen = {}) const {
    return launch(file("lumo_mobile"), arguments, extra, user, seen);
  }

  // Starts the install's copy of scripts/client_running, as the user `user` seeing `seen` when
  // given (as startAsUser).
  std::unique_ptr<ContainedProcess> startClientRunning(const QProcessEnvironment& extra,
                                                       std::optional<uid_t> user,
                                                       const SeenInstead& seen) const {
    return launch(file("client_running"), {}, extra, user, seen);
  }

  // Starts the runner through `name` in its folder (a link to it).
  std::unique_ptr<ContainedProcess> startAs(const QString& name,
                                            const QStringList& arguments) const {
    return launch(file(name), arguments, {});
  }

  // Starts the runner through `launcher` (a program and the arguments that come before the
  // runner's path), as a debugger or a changed personality starts it.
  std::unique_ptr<ContainedProcess> startThrough(const QStringList& launcher,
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

  // Waits until `line` has been written `count` times; with `runner`, only while it runs (a
  // start that failed ends the wait at once).
  bool waitForEvent(const QString& line, int count = 1, QProcess* runner = nullptr) const {
    QDeadlineTimer deadline(kTimeoutMs);
    while (events().count(line) < count) {
      if (deadline.hasExpired()) return false;
      if (runner == nullptr) {
        QThread::msleep(20);
      } else if (runner->state() == QProcess::NotRunning || runner->waitForFinished(20)) {
        return events().count(line) >= count;
      }
    }
    return true;
  }

 private:
  std::unique_ptr<ContainedProcess> launch(const QString& program, const QStringList& arguments,
                                           const QProcessEnvironment& extra,
                                           std::optional<uid_t> user = std::nullopt,
                                           const SeenInstead& seen = {}) const {
    QProcessEnvironment prepared = environment(extra);
    prepared.insert("QT_QPA_PLATFORM", "offscreen");
    prepared.insert(extra);
    _copies.prepare(prepared);
    auto process = std::make_unique<ContainedProcess>();
    if (user) {
      // Between fork and exec: system calls only. The user is changed first, as a change of
      // user clears the signal that ends the program with the test; a test gone before the
      // signal was asked for would never send it.
      process->setChildProcessModifier([id = *user, parent = ::getpid(), seen] {
        if (!seen.empty() && !SeeInstead(seen)) ::_exit(125);
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(126);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
      });
    }
    process->setProcessEnvironment(prepared);
    process->setWorkingDirectory(_dir.path());
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  QTemporaryDir _dir;
  test_support::CopiedPrograms _copies;
  QString _temporary;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of `path` itself (a link is not followed); -1 when there is nothing there.
int ModeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// The process id a lock file names while its flock is held by a process; 0 while nobody holds it.
// Asked only while the expected holder runs, so that its shared try never stands in a start's way.
qint64 LockHolder(const QString& path) {
  const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  const bool held = ::flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(file);
  return held ? ReadFile(path).split('\n').first().toLongLong() : 0;
}

// The contents of a lock file as Qt's lock files (and so earlier clients) name their holder.
QByteArray LockNaming(qint64 pid) {
  return QByteArray::number(pid) + "\nlumo_mobile\n" + QSysInfo::machineHostName().toUtf8() + "\n";
}

// A lock file with `contents`, locked by this test while the object lives.
class HeldLock {
 public:
  HeldLock(const QString& path, const QByteArray& contents) {
    QFile written(path);
    EXPECT_TRUE(written.open(QIODevice::WriteOnly) && written.write(contents) == contents.size());
    written.close();
    _file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(::flock(_file, LOCK_EX | LOCK_NB), 0) << path.toStdString();
  }
  ~HeldLock() { ::close(_file); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int _file = -1;
};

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
  if (form == Hostile::kLink) {
    ASSERT_TRUE(QFile::link(folder, path));
  }
  if (form == Hostile::kOtherUsers) {
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
  }
}

// Later starts of the install run without a runtime folder, with a temporary folder of their own
// that stands for the shared /tmp, in which others took, in that form, every name that earlier
// clients chose their lock's folder from ("lumo_mobile-<uid>", then ".1" to ".9") and the runtime
// folder Qt falls back to there.
void WithoutRuntimeFolderAmongTakenNames(RunnerInstall& install, Hostile form,
                                         std::vector<std::unique_ptr<QLockFile>>& planted) {
  const QString temporary = install.file("tmp");
  ASSERT_TRUE(QDir().mkdir(temporary));
  ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
  install.withoutRuntimeFolder(temporary);
  const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
  MakeHostile(temporary + "/runtime-" + user, form, planted);
  planted.push_back(PlantLock(temporary + "/lumo_mobile.lock"));
  const QString base = QStringLiteral("%1/lumo_mobile-%2").arg(temporary).arg(::geteuid());
  for (int i = 0; i < 10; ++i) {
    MakeHostile(i == 0 ? base : base + "." + QString::number(i), form, planted);
  }
}

// The answer of scripts/client_running in the install's environment (with `extra`), asked as
// the user `user` seeing `seen` when given.
int ClientRunning(const RunnerInstall& install, const QProcessEnvironment& extra = {},
                  std::optional<uid_t> user = std::nullopt, const SeenInstead& seen = {}) {
  const auto probe = install.startClientRunning(extra, user, seen);
  if (!probe->waitForFinished(kTimeoutMs)) return -1;
  return probe->exitStatus() == QProcess::NormalExit ? probe->exitCode() : -1;
}

// Standard error of a start that refuses with a box: read until `text` is there (the refusal is
// written there before the box waits for the user) or the start has ended.
QByteArray ErrorsUntil(QProcess& runner, const char* text) {
  QByteArray errors;
  QDeadlineTimer deadline(kTimeoutMs);
  while (!errors.contains(text) && !deadline.hasExpired() && runner.state() == QProcess::Running) {
    runner.waitForReadyRead(100);
    errors += runner.readAllStandardError();
  }
  return errors;
}

// A refused start: its box waits for the user; neither the application nor the log was started.
void ExpectRefusedWithABox(const RunnerInstall& install, const QProcess& runner) {
  EXPECT_EQ(runner.state(), QProcess::Running) << "no box waited for the user";
  EXPECT_TRUE(install.events().isEmpty()) << "the application was started";
  EXPECT_FALSE(QDir(install.file("logs")).exists()) << "the log was set up";
}

// Ends a runner that is still running.
void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(kTimeoutMs)) process.kill();
  process.waitForFinished();
}

// The rows of a table that cannot be made on this machine (another user's files need root):
// each is named with its reason, and once the rows that could be made have run, the case ends
// as skipped, so that a summary counts it as not whole rather than as passed.
class RowsNotTried {
 public:
  void add(const char* row, const char* why) {
    _text += std::string(_text.empty() ? "" : "; ") + row + ": " + why + ", not tried";
  }
  bool empty() const { return _text.empty(); }
  const std::string& text() const { return _text; }

 private:
  std::string _text;
};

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

TEST(RunnerProcess, ASecondStartWhileTheFirstWindowIsHiddenShowsItAndEndsWithCodeZero) {
  RunnerInstall install;
  auto first = install.start({"hidden"});
  ASSERT_TRUE(install.waitForEvent("started"));
  EXPECT_EQ(install.events().count("shown"), 0);

  auto second = install.start();
  ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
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

  // Without a debugger a second start finds the visible first window. Under one, the search
  // looks at the process listed last, the new one, which has no window yet; the single-instance
  // lock then has the first window brought back, and the start ends with code 0 all the same.
  auto second = install.startThrough(debugger, {}, traced);
  ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  const std::string errors = second->readAllStandardError().toStdString();
  EXPECT_EQ(second->exitCode(), 0) << errors;
  EXPECT_NE(errors.find("Another instance holds the single-instance mutex; it brought its window "
                        "back"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("The running instance shows its window"), std::string::npos) << errors;
  EXPECT_EQ(install.events().count("started"), 1);
  EXPECT_EQ(first->state(), QProcess::Running);
  Stop(*first);
}

TEST(RunnerProcess, AThirtyTwoBitSystemIsRefusedBeforeAnythingStarts) {
  RunnerInstall install;
  // The machine as a 32-bit system reports itself.
  auto runner = install.startThrough({"setarch", "i686"});
  const QByteArray errors = ErrorsUntil(*runner, "目前只兼容 64 位 Win7+ 系统");
  EXPECT_TRUE(errors.contains("目前只兼容 64 位 Win7+ 系统")) << errors.toStdString();
  ExpectRefusedWithABox(install, *runner);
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

TEST(RunnerProcess, ASecondStartLeavesTheRunningInstancesLockAndLogFilesAlone) {
  // Handed over through the process search (a visible window) or the single-instance lock (a
  // hidden one): either way the second start ends with code 0 without touching the first one's
  // lock or log. The first is known by its lock and its executable, whatever name it was
  // started by.
  const struct {
    const char* name;
    const char* program;
    bool hidden;
  } cases[] = {{"visible window", "lumo_mobile", false},
               {"hidden window", "lumo_mobile", true},
               {"started through a link of another name", "veyra_client", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    if (QString(c.program) != "lumo_mobile") {
      ASSERT_TRUE(QFile::link(install.file("lumo_mobile"), install.file(c.program)));
    }
    auto first =
        install.startAs(c.program, c.hidden ? QStringList{"warn", "hidden"} : QStringList{"warn"});
    ASSERT_TRUE(install.waitForEvent("warned"));
    if (!c.hidden) {
      ASSERT_TRUE(install.waitForEvent("shown"));
    }
    const QString lock = install.file("runtime/lumo_mobile.lock");
    ASSERT_EQ(LockHolder(lock), first->processId());
    const QString log = install.file("logs/lumo-running.log");
    const QByteArray before = ReadFile(log);
    ASSERT_TRUE(before.contains("[Varno] [warning] runner test app is running"))
        << before.toStdString();

    auto second = install.start();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(LockHolder(lock), first->processId());
    // The same file, as long as it was at least.
    EXPECT_TRUE(ReadFile(log).startsWith(before)) << ReadFile(log).toStdString();
    Stop(*first);
  }
}

TEST(RunnerProcess, OnlyTheLockDecidesWhetherAnInstanceRuns) {
  // A lock file nobody holds is taken over whatever process it names (here a live runner of
  // another install); one that is held is left alone whoever holds it (here this test), and the
  // start then touches no log file.
  RunnerInstall elsewhere;
  auto other = elsewhere.start();
  ASSERT_TRUE(elsewhere.waitForEvent("shown"));
  const struct {
    const char* name;
    qint64 named;
    bool held;
  } cases[] = {{"free, naming a live runner", other->processId(), false},
               {"held by a process that is no runner", ::getpid(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    const QString lock = install.file("runtime/lumo_mobile.lock");
    const QByteArray contents = LockNaming(c.named);
    std::unique_ptr<HeldLock> held;
    if (c.held) {
      held = std::make_unique<HeldLock>(lock, contents);
    } else {
      QFile left(lock);
      ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write(contents) == contents.size());
      left.close();
    }

    auto runner = install.start();
    if (c.held) {
      ASSERT_TRUE(runner->waitForFinished(kTimeoutMs));
      // Nobody answered with a window: the start ends as one that failed.
      EXPECT_EQ(runner->exitCode(), 1) << runner->readAllStandardError().toStdString();
      EXPECT_TRUE(install.events().isEmpty()) << "the application was started";
      EXPECT_FALSE(QDir(install.file("logs")).exists()) << "the log was set up";
      EXPECT_EQ(ReadFile(lock), contents);
      EXPECT_EQ(LockHolder(lock), c.named);
    } else {
      ASSERT_TRUE(install.waitForEvent("shown", 1, runner.get()))
          << runner->readAllStandardError().toStdString();
      EXPECT_EQ(LockHolder(lock), runner->processId());
      Stop(*runner);
    }
  }
  Stop(*other);
}

TEST(RunnerProcess, WithoutARuntimeFolderTheCacheFolderGuardsWhateverTheTemporaryFolderHolds) {
  // Every name of the shared temporary folder that an earlier client could use is taken by
  // others; the lock lives in the cache folder, so two starts on one application folder still
  // leave one client, with its log whole.
  const struct {
    const char* name;
    Hostile form;
    bool home_cache;  // no $XDG_CACHE_HOME: the cache folder is ~/.cache
  } cases[] = {{"another user's folders", Hostile::kOtherUsers, false},
               {"world-writable folders, ~/.cache", Hostile::kWorldWritable, true},
               {"links to other folders", Hostile::kLink, false}};
  RowsNotTried not_tried;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.form == Hostile::kOtherUsers && ::geteuid() != 0) {
      not_tried.add(c.name, "another user's folders need root to be made");
      continue;
    }
    RunnerInstall install;
    std::vector<std::unique_ptr<QLockFile>> planted;
    ASSERT_NO_FATAL_FAILURE(WithoutRuntimeFolderAmongTakenNames(install, c.form, planted));
    QProcessEnvironment folders;
    QString cache = install.file("cache");
    if (c.home_cache) {
      ASSERT_TRUE(QDir().mkdir(install.file("home")));
      folders.insert("HOME", install.file("home"));
      folders.insert("XDG_CACHE_HOME", "");
      cache = install.file("home/.cache");
    }

    auto first = install.start({"warn"}, folders);
    ASSERT_TRUE(install.waitForEvent("warned", 1, first.get()))
        << first->readAllStandardError().toStdString();
    ASSERT_TRUE(install.waitForEvent("shown"));
    const QString lock = cache + "/lumo_mobile/lumo_mobile.lock";
    EXPECT_EQ(LockHolder(lock), first->processId());
    // scripts/run sees it running in the same place.
    EXPECT_EQ(ClientRunning(install, folders), 0);
    const QString log = install.file("logs/lumo-running.log");
    const QByteArray before = ReadFile(log);
    ASSERT_TRUE(before.contains("runner test app is running")) << before.toStdString();

    auto second = install.start({}, folders);
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(ReadFile(log).startsWith(before)) << ReadFile(log).toStdString();
    Stop(*first);
    EXPECT_NE(ClientRunning(install, folders), 0);
  }
  if (!not_tried.empty()) GTEST_SKIP() << not_tried.text();
}

TEST(RunnerProcess, WithoutAFolderOfItsOwnForTheChannelTheApplicationFoldersLockAloneGuards) {
  // No runtime folder, every name of the temporary folder taken, and a cache folder in which
  // others could make or replace names: the client runs without a channel, making nothing there,
  // and a second start on its application folder ends saying that it could not be reached.
  enum class Cache { kWorldWritable, kOfAnotherGroup, kLinkInIt, kOtherUsersInIt };
  const struct {
    const char* name;
    Cache form;
  } cases[] = {{"a cache folder others may write to", Cache::kWorldWritable},
               {"a cache folder a group of others may write to", Cache::kOfAnotherGroup},
               {"a link in place of the folder in it", Cache::kLinkInIt},
               {"another user's folder in it", Cache::kOtherUsersInIt}};
  RowsNotTried not_tried;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    std::vector<std::unique_ptr<QLockFile>> planted;
    ASSERT_NO_FATAL_FAILURE(
        WithoutRuntimeFolderAmongTakenNames(install, Hostile::kWorldWritable, planted));
    const QString cache = install.file("cache");
    ASSERT_TRUE(QDir().mkdir(cache));
    const QByteArray native = QFile::encodeName(cache);
    const QByteArray folder = QFile::encodeName(cache + "/lumo_mobile");
    bool made = true;
    switch (c.form) {
      case Cache::kWorldWritable:
        ASSERT_EQ(::chmod(native.constData(), 0777), 0);
        break;
      case Cache::kOfAnotherGroup:
        // "users", whose members are not this user alone.
        ASSERT_EQ(::chmod(native.constData(), 0775), 0);
        made = ::chown(native.constData(), static_cast<uid_t>(-1), 100) == 0;
        break;
      case Cache::kLinkInIt:
        ASSERT_EQ(::mkdir(QFile::encodeName(install.file("elsewhere")).constData(), 0700), 0);
        ASSERT_TRUE(QFile::link(install.file("elsewhere"), cache + "/lumo_mobile"));
        break;
      case Cache::kOtherUsersInIt:
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        // Only root can give a folder away (and a test run as "nobody" would keep it).
        made = ::geteuid() == 0 && ::chown(folder.constData(), 65534, 65534) == 0;
        break;
    }
    if (!made) {
      not_tried.add(c.name, "that folder needs root to be made");
      continue;
    }
    QProcessEnvironment application_folder;
    application_folder.insert("VEYRA_APP_DIR", install.file("."));

    auto first = install.start({"warn"});
    ASSERT_TRUE(install.waitForEvent("warned", 1, first.get()))
        << first->readAllStandardError().toStdString();
    ASSERT_TRUE(install.waitForEvent("shown"));
    EXPECT_EQ(LockHolder(install.file("lumo_mobile.lock")), first->processId());
    EXPECT_TRUE(QDir(install.file("elsewhere")).isEmpty());
    if (c.form != Cache::kLinkInIt && c.form != Cache::kOtherUsersInIt) {
      EXPECT_FALSE(QFile::exists(cache + "/lumo_mobile"));
    }
    // scripts/run sees it running on its application folder.
    EXPECT_EQ(ClientRunning(install, application_folder), 0);
    const QString log = install.file("logs/lumo-running.log");
    const QByteArray before = ReadFile(log);
    ASSERT_TRUE(before.contains("runner test app is running")) << before.toStdString();
    EXPECT_TRUE(before.contains("No instance channel")) << before.toStdString();

    auto second = install.start();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    const QByteArray errors = second->readAllStandardError();
    EXPECT_EQ(second->exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(
        QStringLiteral("a client of this application folder (process %1) is running, but it could "
                       "not be reached")
            .arg(first->processId())
            .toUtf8()))
        << errors.toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(ReadFile(log).startsWith(before)) << ReadFile(log).toStdString();
    Stop(*first);
    EXPECT_NE(ClientRunning(install, application_folder), 0);
  }
  if (!not_tried.empty()) GTEST_SKIP() << not_tried.text();
}

TEST(RunnerProcess, TwoStartsOnOneApplicationFolderFromDifferentEnvironmentsLeaveOneClient) {
  // With and without a runtime folder the two starts find their instance locks in different
  // folders, and a cache cleaner can remove the first one's: the application folder's lock keeps
  // the second from running, and the first one's record leads the second to its window while its
  // channel is there.
  const struct {
    const char* name;
    bool first_runtime;
    bool second_runtime;
    bool cache_removed;  // after the first start
  } cases[] = {{"first with a runtime folder, then without", true, false, false},
               {"first without a runtime folder, then with", false, true, false},
               {"both without, the cache folder removed in between", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    const QString temporary = install.file("tmp");
    ASSERT_TRUE(QDir().mkdir(temporary));
    const auto environment = [&](bool runtime) {
      runtime ? install.withRuntimeFolder() : install.withoutRuntimeFolder(temporary);
    };

    environment(c.first_runtime);
    auto first = install.start({"warn"});
    ASSERT_TRUE(install.waitForEvent("warned", 1, first.get()))
        << first->readAllStandardError().toStdString();
    ASSERT_TRUE(install.waitForEvent("shown"));
    const QString log = install.file("logs/lumo-running.log");
    const QByteArray before = ReadFile(log);
    ASSERT_TRUE(before.contains("runner test app is running")) << before.toStdString();
    if (c.cache_removed) {
      ASSERT_TRUE(QDir(install.file("cache")).removeRecursively());
    }

    environment(c.second_runtime);
    auto second = install.start();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    const QByteArray errors = second->readAllStandardError();
    EXPECT_EQ(second->exitCode(), c.cache_removed ? 1 : 0) << errors.toStdString();
    EXPECT_EQ(errors.contains("could not be reached"), c.cache_removed) << errors.toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(LockHolder(install.file("lumo_mobile.lock")), first->processId());
    EXPECT_TRUE(ReadFile(log).startsWith(before)) << ReadFile(log).toStdString();
    Stop(*first);
  }
}

// Whether this user's primary group is its private group: named after the user, with no other
// member.
bool PrimaryGroupIsPrivate() {
  const passwd* user = ::getpwuid(::geteuid());
  const group* primary = user != nullptr ? ::getgrgid(user->pw_gid) : nullptr;
  if (primary == nullptr || std::strcmp(primary->gr_name, user->pw_name) != 0) return false;
  for (char** member = primary->gr_mem; *member != nullptr; ++member) {
    if (std::strcmp(*member, user->pw_name) != 0) return false;
  }
  return true;
}

TEST(RunnerProcess, FoldersOfTheUsersOwnThatOthersCannotWriteToHoldTheLockAndChannel) {
  // Readable by others, or writable by the user's private group: nobody else can make names
  // there, so the lock and the channel live there, and a second start reaches the first.
  enum class Form { kRuntimeReadable, kLockFolderReadable, kCacheOfThePrivateGroup };
  const struct {
    const char* name;
    Form form;
    const char* lock;  // in the install
  } cases[] = {{"a runtime folder of mode 0755", Form::kRuntimeReadable, "runtime"},
               {"a lock folder of mode 0755 in the cache folder", Form::kLockFolderReadable,
                "cache/lumo_mobile"},
               {"a cache folder its private group may write to", Form::kCacheOfThePrivateGroup,
                "cache/lumo_mobile"}};
  RowsNotTried not_tried;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.form == Form::kCacheOfThePrivateGroup && !PrimaryGroupIsPrivate()) {
      not_tried.add(c.name, "this user's primary group is not its own");
      continue;
    }
    RunnerInstall install;
    const QString temporary = install.file("tmp");
    ASSERT_TRUE(QDir().mkdir(temporary));
    const QByteArray cache = QFile::encodeName(install.file("cache"));
    switch (c.form) {
      case Form::kRuntimeReadable:
        ASSERT_EQ(::chmod(QFile::encodeName(install.file("runtime")).constData(), 0755), 0);
        break;
      case Form::kLockFolderReadable:
        install.withoutRuntimeFolder(temporary);
        ASSERT_EQ(::mkdir(cache.constData(), 0700), 0);
        ASSERT_EQ(::mkdir((cache + "/lumo_mobile").constData(), 0700), 0);
        ASSERT_EQ(::chmod((cache + "/lumo_mobile").constData(), 0755), 0);
        break;
      case Form::kCacheOfThePrivateGroup:
        install.withoutRuntimeFolder(temporary);
        ASSERT_EQ(::mkdir(cache.constData(), 0700), 0);
        ASSERT_EQ(
            ::chown(cache.constData(), static_cast<uid_t>(-1), ::getpwuid(::geteuid())->pw_gid), 0);
        ASSERT_EQ(::chmod(cache.constData(), 0775), 0);
        break;
    }

    auto first = install.start();
    ASSERT_TRUE(install.waitForEvent("shown", 1, first.get()))
        << first->readAllStandardError().toStdString();
    EXPECT_EQ(LockHolder(install.file(QString(c.lock) + "/lumo_mobile.lock")), first->processId());
    EXPECT_EQ(ClientRunning(install), 0);

    auto second = install.start();
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    Stop(*first);
  }
  if (!not_tried.empty()) GTEST_SKIP() << not_tried.text();
}

TEST(RunnerProcess, AnApplicationFolderLockThatIsNotTheUsersOwnFileRefusesTheStart) {
  // Someone else may have put it there: it is neither followed, read nor locked.
  enum class Form { kLink, kDanglingLink, kHardLink, kFolder, kPipe, kOtherUsers };
  const struct {
    const char* name;
    Form form;
    const char* reason;
  } cases[] = {{"a link to a file", Form::kLink, "is a link"},
               {"a link to nothing", Form::kDanglingLink, "is a link"},
               {"a second name of a file of the user's", Form::kHardLink, "has more than one link"},
               {"a folder", Form::kFolder, "is not a regular file"},
               {"a named pipe", Form::kPipe, "is not a regular file"},
               {"another user's file", Form::kOtherUsers, "belongs to another user"}};
  const QByteArray users_file = "a file of the user's own, which no start may change\n";
  RowsNotTried not_tried;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    const QString lock = install.file("lumo_mobile.lock");
    const QByteArray native = QFile::encodeName(lock);
    const QString target = install.file("target");
    switch (c.form) {
      case Form::kLink: {
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.close();
        ASSERT_TRUE(QFile::link(target, lock));
        break;
      }
      case Form::kDanglingLink:
        ASSERT_TRUE(QFile::link(target, lock));
        break;
      case Form::kHardLink: {
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly) &&
                    written.write(users_file) == users_file.size());
        written.close();
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), native.constData()), 0);
        break;
      }
      case Form::kFolder:
        ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
        break;
      case Form::kPipe:
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        break;
      case Form::kOtherUsers: {
        QFile written(lock);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.close();
        // Only root can give a file away (and a test run as "nobody" would keep it).
        if (::geteuid() != 0 || ::chown(native.constData(), 65534, 65534) != 0) {
          not_tried.add(c.name, "another user's file needs root to be made");
          continue;
        }
        break;
      }
    }

    auto runner = install.start();
    const QByteArray errors = ErrorsUntil(*runner, "初始化错误");
    EXPECT_TRUE(errors.contains("The single-instance lock cannot be had")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(c.reason)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("初始化错误")) << errors.toStdString();
    ExpectRefusedWithABox(install, *runner);
    EXPECT_FALSE(QFile::exists(install.file("runtime/lumo_mobile.lock")));
    if (c.form == Form::kLink) {
      EXPECT_EQ(QFileInfo(target).size(), 0);
    }
    if (c.form == Form::kDanglingLink) {
      EXPECT_FALSE(QFile::exists(target));
    }
    if (c.form == Form::kHardLink) {
      EXPECT_EQ(ReadFile(target), users_file) << "the file it names was written to";
      EXPECT_EQ(LockHolder(target), 0) << "the file it names was locked";
    }
    Stop(*runner);
  }
  if (!not_tried.empty()) GTEST_SKIP() << not_tried.text();
}

TEST(RunnerProcess, AnApplicationFolderOthersCanChangeIsNotedInTheLog) {
  // The client runs, and its log says why the files there are not the user's alone.
  const struct {
    const char* name;
    mode_t mode;
    bool another_users;  // "nobody"'s, else the user's own
    const char* note;    // none for a folder of the user's own
  } cases[] = {
      {"a folder of the user's own", 0700, false, nullptr},
      {"a folder others may write to", 0777, false, "may be written to by others (mode 0777)"},
      {"another user's folder", 0755, true, "belongs to another user (uid 65534)"}};
  RowsNotTried not_tried;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only root can give a folder away (and a test run as "nobody" would keep it).
    if (c.another_users && ::geteuid() != 0) {
      not_tried.add(c.name, "another user's folder needs root to be made");
      continue;
    }
    RunnerInstall install;
    const QByteArray folder = QFile::encodeName(QFileInfo(install.file("lumo_mobile")).path());
    ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
    const uid_t owner = c.another_users ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(folder.constData(), owner, static_cast<gid_t>(-1)), 0);

    auto runner = install.start({"warn"});
    ASSERT_TRUE(install.waitForEvent("warned", 1, runner.get()))
        << runner->readAllStandardError().toStdString();
    const QByteArray log = ReadFile(install.file("logs/lumo-running.log"));
    ASSERT_TRUE(log.contains("runner test app is running")) << log.toStdString();
    const QByteArray noted = "The application folder " + folder + "/ ";
    if (c.note != nullptr) {
      EXPECT_TRUE(log.contains(noted + c.note)) << log.toStdString();
    } else {
      EXPECT_FALSE(log.contains(noted)) << log.toStdString();
    }
    Stop(*runner);
  }
  if (!not_tried.empty()) GTEST_SKIP() << not_tried.text();
}

constexpr uid_t kOther = 65534;     // "nobody"
constexpr uid_t kUnlisted = 54321;  // a user without an entry in the user database
constexpr uid_t kStranger = 54322;  // a third user, whose folders lie in the others' way

// Installs whose starts see a folder of the install as /tmp lie outside it.
constexpr char kOutsideTheTemporaryFolder[] = "/var/tmp";

// The install's folders that its starts as another user see as /tmp and /run, made as the
// system's are (root's; /tmp of mode 1777; /run and its "user" folder, which holds no user's
// runtime folder yet, of mode 0755).
SeenInstead SystemFoldersOf(const RunnerInstall& install) {
  const QByteArray temporary = QFile::encodeName(install.file("tmp"));
  EXPECT_EQ(::mkdir(temporary.constData(), 0700), 0);
  EXPECT_EQ(::chmod(temporary.constData(), 01777), 0);
  const QByteArray run = QFile::encodeName(install.file("run"));
  for (const QByteArray& folder : {run, run + "/user"}) {
    EXPECT_EQ(::mkdir(folder.constData(), 0755), 0);
    EXPECT_EQ(::chmod(folder.constData(), 0755), 0);
  }
  return {{}, temporary, run};
}

// A start as root leaves the application folder's lock file (root's, of mode `mode`) in root's
// folder, readable by all, where the other user `user` cannot make one of its own. That user may
// run the program, write its log and events there, and owns the folders `own` made in it.
// `left` gets the lock file's contents.
void LeaveRootsLockFile(const RunnerInstall& install, mode_t mode, const QStringList& own,
                        QByteArray& left, uid_t user = kOther) {
  auto root_start = install.start({"close"});
  ASSERT_TRUE(root_start->waitForFinished(kTimeoutMs));
  ASSERT_EQ(root_start->exitCode(), 0) << root_start->readAllStandardError().toStdString();
  const QString lock = install.file("lumo_mobile.lock");
  left = ReadFile(lock);
  ASSERT_FALSE(left.isEmpty()) << "the root start left no lock file";
  ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), mode), 0);

  const auto give = [user](const QString& path) {
    return ::chown(QFile::encodeName(path).constData(), user, user) == 0;
  };
  ASSERT_EQ(::chmod(QFile::encodeName(install.file(".")).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(install.file("lumo_mobile")).constData(), 0755), 0);
  ASSERT_TRUE(QFile::remove(install.file("window_events.txt")));
  {
    QFile events(install.file("window_events.txt"));
    ASSERT_TRUE(events.open(QIODevice::WriteOnly));
  }
  for (const QString& folder : own) {
    ASSERT_EQ(::mkdir(QFile::encodeName(install.file(folder)).constData(), 0700), 0)
        << folder.toStdString();
  }
  for (const QString& path : QStringList{"window_events.txt", "logs"} + own) {
    ASSERT_TRUE(give(install.file(path))) << path.toStdString();
  }
}

TEST(RunnerProcess, AnotherUsersLockFileInAFolderTheUserCannotWriteToDoesNotRefuseTheStart) {
  // A start as root leaves the application folder's lock file (root's, mode 0600) in root's
  // folder, where the other user cannot make one of its own; as it is, or made readable to all.
  // The other user's start runs without that lock and says so in its log (in a log folder that
  // user may write to), leaves root's file as it was, and is still the one client of its user.
  if (::geteuid() != 0) GTEST_SKIP() << "another user's lock file needs root to be made; not tried";
  if (!SeesOtherFiles()) {
    GTEST_SKIP() << "a temporary folder of the test's own needs mount namespaces; not tried";
  }
  const struct {
    const char* name;
    mode_t mode;
    const char* why;
  } cases[] = {{"a lock file it cannot open", 0600, "cannot be opened"},
               {"a lock file it can read", 0644, "belongs to another user"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install(true, kOutsideTheTemporaryFolder);
    const QString lock = install.file("lumo_mobile.lock");
    QByteArray left;
    ASSERT_NO_FATAL_FAILURE(LeaveRootsLockFile(install, c.mode, {"home", "other-runtime"}, left));
    const SeenInstead seen = SystemFoldersOf(install);
    QProcessEnvironment other;
    other.insert("HOME", install.file("home"));
    other.insert("XDG_CACHE_HOME", install.file("home/.cache"));
    other.insert("XDG_RUNTIME_DIR", install.file("other-runtime"));

    auto first = install.startAsUser(kOther, {"warn"}, other, seen);
    ASSERT_TRUE(install.waitForEvent("warned", 1, first.get()))
        << first->readAllStandardError().toStdString();
    ASSERT_TRUE(install.waitForEvent("shown"));
    const QByteArray log = ReadFile(install.file("logs/lumo-running.log"));
    EXPECT_TRUE(log.contains("The application folder's lock file " + QFile::encodeName(lock) + " " +
                             c.why +
                             ", and its folder cannot be written to: this client runs without it"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("belongs to another user (uid 0): others can change or replace"))
        << log.toStdString();
    EXPECT_EQ(ReadFile(lock), left) << "root's lock file was changed";
    EXPECT_EQ(LockHolder(lock), 0) << "root's lock file was locked";
    // "nobody" has no home of its own: the instance lock is in the folder of its uid in /tmp.
    EXPECT_EQ(LockHolder(install.file("tmp/lumo_mobile-65534/lumo_mobile.lock")),
              first->processId());

    auto second = install.startAsUser(kOther, {}, other, seen);
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(install.events().count("started"), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    Stop(*first);
  }
}

TEST(RunnerProcess, TwoStartsOfOneUserBesideAnotherUsersLockFileLeaveOneClient) {
  // Without the application folder's lock, only the instance lock keeps a second client of the
  // user off the folder, so it lies where the uid alone leads, whatever the starts' homes, cache
  // and runtime folders: in the cache folder of the home that the user database names; for a
  // user without a usable one there, in the user's runtime folder /run/user/<uid> when that is
  // the user's own; else in the folder of its uid in /tmp. The folder of the lock is the user's
  // alone (mode 0700), also one the user had left open. Two starts with folders of their own
  // leave one client, whose log names the lock that guards it, and scripts/client_running of the
  // user finds it there.
  if (::geteuid() != 0) GTEST_SKIP() << "another user's lock file needs root to be made; not tried";
  if (!SeesOtherFiles()) {
    GTEST_SKIP() << "a user database and system folders of the test's own need mount "
                    "namespaces; not tried";
  }
  ASSERT_EQ(::getpwuid(kUnlisted), nullptr) << "uid " << kUnlisted << " is in the user database";
  enum class Home { kNone, kInDatabase, kCacheLinkedToAnotherUsers };
  // /run/user/<uid>: none, the user's own (as the login manager makes it), another user's that
  // all may write to, or a link to a folder of the user's own; the user's own that all others may
  // write to, or that a group not the user's may write to; another user's that none but that
  // user may write to, holding a folder of the user's own as the client names its folder (where
  // the other user could replace it at any time).
  enum class Runtime {
    kNone,
    kOwn,
    kOtherUsers,
    kLink,
    kOwnOthersWrite,
    kOwnAGroupWrites,
    kOtherUsersClosed
  };
  // /tmp/lumo_mobile-<uid>: none yet, another user's that all may write to, or the user's own
  // that all may write to.
  enum class Temporary { kNone, kOtherUsers, kOwnOpen };
  const struct {
    const char* name;
    uid_t user;
    Home home;
    Runtime runtime;
    Temporary temporary;
    const char* lock;  // the folder of the instance lock, in the install
  } cases[] = {
      {"nobody, without a home of its own", kOther, Home::kNone, Runtime::kNone, Temporary::kNone,
       "tmp/lumo_mobile-65534"},
      {"a uid without an entry in the user database", kUnlisted, Home::kNone, Runtime::kNone,
       Temporary::kNone, "tmp/lumo_mobile-54321"},
      {"a home in the user database, and a runtime folder of its own", kOther, Home::kInDatabase,
       Runtime::kOwn, Temporary::kNone, "database-home/.cache/lumo_mobile"},
      {"a home in the user database whose .cache links to another user's folder", kOther,
       Home::kCacheLinkedToAnotherUsers, Runtime::kNone, Temporary::kNone, "tmp/lumo_mobile-65534"},
      {"a runtime folder of its own, and another user's folder of its uid in /tmp", kOther,
       Home::kNone, Runtime::kOwn, Temporary::kOtherUsers, "run/user/65534/lumo_mobile"},
      {"another user's runtime folder", kOther, Home::kNone, Runtime::kOtherUsers, Temporary::kNone,
       "tmp/lumo_mobile-65534"},
      {"a runtime folder that is a link to a folder of its own", kOther, Home::kNone,
       Runtime::kLink, Temporary::kNone, "tmp/lumo_mobile-65534"},
      {"its own folder of its uid in /tmp, of mode 0777", kOther, Home::kNone, Runtime::kNone,
       Temporary::kOwnOpen, "tmp/lumo_mobile-65534"},
      {"a runtime folder of its own that all others may write to", kOther, Home::kNone,
       Runtime::kOwnOthersWrite, Temporary::kNone, "tmp/lumo_mobile-65534"},
      {"a runtime folder of its own that another user's group may write to", kOther, Home::kNone,
       Runtime::kOwnAGroupWrites, Temporary::kNone, "tmp/lumo_mobile-65534"},
      {"another user's runtime folder closed to others, holding a folder of its own", kOther,
       Home::kNone, Runtime::kOtherUsersClosed, Temporary::kNone, "tmp/lumo_mobile-65534"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install(true, kOutsideTheTemporaryFolder);
    QByteArray left;
    ASSERT_NO_FATAL_FAILURE(LeaveRootsLockFile(
        install, 0600,
        {"home-1", "home-2", "runtime-1", "runtime-2", "database-home", "linked-runtime"}, left,
        c.user));
    SeenInstead seen = SystemFoldersOf(install);
    if (c.home != Home::kNone) {
      // The system's user database, with "nobody"'s home one of the install's.
      QString text = QString::fromUtf8(ReadFile("/etc/passwd"));
      text.replace(QRegularExpression("(?m)^(nobody:[^:]*:65534:[^:]*:[^:]*:)[^:]*:"),
                   "\\1" + install.file("database-home") + ":");
      ASSERT_TRUE(text.contains(install.file("database-home"))) << text.toStdString();
      QFile written(install.file("passwd"));
      ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(text.toUtf8()) > 0);
      seen.users = QFile::encodeName(install.file("passwd"));
    }
    const QString database_cache = install.file("database-home/.cache");
    if (c.home == Home::kCacheLinkedToAnotherUsers) {
      const QByteArray elsewhere = QFile::encodeName(install.file("elsewhere"));
      ASSERT_EQ(::mkdir(elsewhere.constData(), 0755), 0);
      ASSERT_EQ(::chown(elsewhere.constData(), kStranger, kStranger), 0);
      ASSERT_TRUE(QFile::link(install.file("elsewhere"), database_cache));
    }
    // A folder of the install, made with `mode` for `owner` and its group, or `group`.
    const auto make = [&](const QString& path, mode_t mode, uid_t owner,
                          std::optional<gid_t> group = std::nullopt) {
      const QByteArray native = QFile::encodeName(path);
      return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), mode) == 0 &&
             ::chown(native.constData(), owner, group.value_or(owner)) == 0;
    };
    const QString runtime = install.file(QStringLiteral("run/user/%1").arg(c.user));
    switch (c.runtime) {
      case Runtime::kNone:
        break;
      case Runtime::kOwn:
        ASSERT_TRUE(make(runtime, 0700, c.user));
        break;
      case Runtime::kOtherUsers:
        ASSERT_TRUE(make(runtime, 0777, kStranger));
        break;
      case Runtime::kLink:
        ASSERT_TRUE(QFile::link(install.file("linked-runtime"), runtime));
        break;
      case Runtime::kOwnOthersWrite:
        ASSERT_TRUE(make(runtime, 0757, c.user));
        break;
      case Runtime::kOwnAGroupWrites:
        ASSERT_TRUE(make(runtime, 0770, c.user, kStranger));
        break;
      case Runtime::kOtherUsersClosed:
        ASSERT_TRUE(make(runtime, 0755, kStranger));
        ASSERT_TRUE(make(runtime + "/lumo_mobile", 0700, c.user));
        break;
    }
    const QString temporary = install.file(QStringLiteral("tmp/lumo_mobile-%1").arg(c.user));
    if (c.temporary != Temporary::kNone) {
      ASSERT_TRUE(make(temporary, 0777, c.temporary == Temporary::kOwnOpen ? c.user : kStranger));
    }
    const auto environment = [&](int n) {
      QProcessEnvironment other;
      other.insert("XDG_RUNTIME_DIR", install.file(QStringLiteral("runtime-%1").arg(n)));
      if (c.home == Home::kCacheLinkedToAnotherUsers) {
        // The home the user database names, whose cache folder is the other user's.
        other.insert("HOME", install.file("database-home"));
        other.insert("XDG_CACHE_HOME", "");
      } else {
        const QString home = install.file(QStringLiteral("home-%1").arg(n));
        other.insert("HOME", home);
        other.insert("XDG_CACHE_HOME", home + "/.cache");
      }
      return other;
    };

    auto first = install.startAsUser(c.user, {"warn"}, environment(1), seen);
    ASSERT_TRUE(install.waitForEvent("warned", 1, first.get()))
        << first->readAllStandardError().toStdString();
    ASSERT_TRUE(install.waitForEvent("shown"));
    const QString folder = install.file(c.lock);
    const QString lock = folder + "/lumo_mobile.lock";
    EXPECT_EQ(LockHolder(lock), first->processId());
    EXPECT_EQ(ModeOf(folder), 0700) << "others may use the folder of the lock";
    const QByteArray log = ReadFile(install.file("logs/lumo-running.log"));
    // As the start saw it.
    const QString held = QString(c.lock).startsWith("tmp/") || QString(c.lock).startsWith("run/")
                             ? "/" + QString(c.lock) + "/lumo_mobile.lock"
                             : lock;
    EXPECT_TRUE(log.contains("this client runs without it, kept the only client of its user by " +
                             QFile::encodeName(held)))
        << log.toStdString();
    EXPECT_FALSE(log.contains("lock alone guards")) << log.toStdString();
    EXPECT_EQ(ClientRunning(install, environment(2), c.user, seen), 0);

    auto second = install.startAsUser(c.user, {}, environment(2), seen);
    // Either the second start ends, or it runs as a second client.
    QDeadlineTimer deadline(kTimeoutMs);
    while (second->state() != QProcess::NotRunning && install.events().count("started") < 2 &&
           !deadline.hasExpired()) {
      second->waitForFinished(50);
    }
    EXPECT_EQ(install.events().count("started"), 1) << "two clients of one user run";
    EXPECT_EQ(second->state(), QProcess::NotRunning);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(LockHolder(install.file("lumo_mobile.lock")), 0) << "root's lock file was locked";
    EXPECT_TRUE(QDir(install.file("elsewhere")).isEmpty()) << "the other user's folder was used";
    EXPECT_TRUE(QDir(install.file("linked-runtime")).isEmpty()) << "a link was followed";
    if (c.runtime == Runtime::kOtherUsers) {
      EXPECT_TRUE(QDir(runtime).isEmpty()) << "the other user's runtime folder was used";
    }
    if (c.runtime == Runtime::kOwnOthersWrite || c.runtime == Runtime::kOwnAGroupWrites) {
      EXPECT_TRUE(QDir(runtime).isEmpty()) << "a runtime folder others may write to was used";
    }
    if (c.runtime == Runtime::kOtherUsersClosed) {
      EXPECT_TRUE(QDir(runtime + "/lumo_mobile").isEmpty())
          << "the folder in the other user's runtime folder was used";
    }
    if (c.temporary == Temporary::kOtherUsers) {
      EXPECT_TRUE(QDir(temporary).isEmpty()) << "the other user's folder in /tmp was used";
    }
    Stop(*first);
    Stop(*second);
    EXPECT_NE(ClientRunning(install, environment(2), c.user, seen), 0);
  }
}

TEST(RunnerProcess, AFolderOfTheUidInTmpThatIsNotTheUsersOwnRefusesAStartWithoutOtherLock) {
  // Without the application folder's lock, a home and a runtime folder of its own, a start whose
  // folder in /tmp another user made first, or replaced by a link, is refused: there it could
  // run beside another client of its user, or serve its channel to others. Its box names the
  // folder and why. Nothing is made in that folder.
  if (::geteuid() != 0) GTEST_SKIP() << "another user's lock file needs root to be made; not tried";
  if (!SeesOtherFiles()) {
    GTEST_SKIP() << "system folders of the test's own need mount namespaces; not tried";
  }
  enum class Taken { kByAnotherUser, kByALink };
  const struct {
    const char* name;
    Taken form;
    const char* why;
  } cases[] = {{"another user's folder that all may write to", Taken::kByAnotherUser,
                "belongs to another user (uid 54322)"},
               {"a link to a folder of the user's own", Taken::kByALink, "is a link"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install(true, kOutsideTheTemporaryFolder);
    QByteArray left;
    ASSERT_NO_FATAL_FAILURE(
        LeaveRootsLockFile(install, 0600, {"home", "other-runtime", "own"}, left));
    const SeenInstead seen = SystemFoldersOf(install);
    const QString taken = install.file("tmp/lumo_mobile-65534");
    if (c.form == Taken::kByAnotherUser) {
      const QByteArray native = QFile::encodeName(taken);
      ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
      ASSERT_EQ(::chmod(native.constData(), 0777), 0);
      ASSERT_EQ(::chown(native.constData(), kStranger, kStranger), 0);
    } else {
      ASSERT_TRUE(QFile::link(install.file("own"), taken));
    }
    const QByteArray log = ReadFile(install.file("logs/lumo-running.log"));
    QProcessEnvironment other;
    other.insert("HOME", install.file("home"));
    other.insert("XDG_CACHE_HOME", install.file("home/.cache"));
    other.insert("XDG_RUNTIME_DIR", install.file("other-runtime"));

    auto runner = install.startAsUser(kOther, {}, other, seen);
    const QByteArray errors = ErrorsUntil(*runner, "初始化错误");
    EXPECT_TRUE(errors.contains("The single-instance lock cannot be had")) << errors.toStdString();
    // The box's text goes to standard error too: the refusal, then its detail.
    const QByteArray box = errors.mid(errors.indexOf("初始化错误"));
    EXPECT_TRUE(box.startsWith("初始化错误\n")) << errors.toStdString();
    EXPECT_TRUE(box.contains(QByteArray("/tmp/lumo_mobile-65534 ") + c.why))
        << errors.toStdString();
    EXPECT_EQ(runner->state(), QProcess::Running) << "no box waited for the user";
    EXPECT_TRUE(install.events().isEmpty()) << "the application was started";
    EXPECT_TRUE(ReadFile(install.file("logs/lumo-running.log")) == log) << "the log was set up";
    EXPECT_TRUE(QDir(taken).isEmpty()) << "a lock or channel was made in the taken folder";
    EXPECT_FALSE(QFile::exists(install.file("home/.cache"))) << "the given cache folder was used";
    Stop(*runner);
  }
}

TEST(RunnerProcess, AChannelInAFolderWithALongNameIsServedAndReached) {
  // A socket's address holds a name of about 108 bytes, fewer than the channel's full name in a
  // folder of 120 characters: the channel is served there all the same, and a second start
  // reaches it and has the first one bring its hidden window back.
  const struct {
    const char* name;
    const char* variable;  // the folder's
  } cases[] = {{"a home of 120 characters", "HOME"},
               {"a runtime folder of 120 characters", "XDG_RUNTIME_DIR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerInstall install;
    QString deep = install.file("deep-");
    ASSERT_LT(deep.size(), 120) << deep.toStdString();
    deep += QString(120 - deep.size(), QLatin1Char('x'));
    ASSERT_EQ(::mkdir(QFile::encodeName(deep).constData(), 0700), 0);
    QProcessEnvironment folders;
    folders.insert(c.variable, deep);
    if (QString(c.variable) == "HOME") {
      ASSERT_TRUE(QDir().mkdir(install.file("tmp")));
      install.withoutRuntimeFolder(install.file("tmp"));
      folders.insert("XDG_CACHE_HOME", "");
    }

    auto first = install.start({"hidden"}, folders);
    ASSERT_TRUE(install.waitForEvent("started", 1, first.get()))
        << first->readAllStandardError().toStdString();
    const QString folder = QString(c.variable) == "HOME" ? deep + "/.cache/lumo_mobile" : deep;
    EXPECT_EQ(LockHolder(folder + "/lumo_mobile.lock"), first->processId());

    auto second = install.start({}, folders);
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(install.waitForEvent("shown"));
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
