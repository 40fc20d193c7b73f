// A settings box that cannot be read for a moment: the start finds the file there but cannot
// open it. The file must stay where it is and as it is, the client runs on the defaults and
// saves none of this run's changes over it, and the next start (with the file readable again)
// reads the user's settings.
//
// The read really fails: the box is made unreadable (mode 000) and the start runs as an
// unprivileged user (uid and gid 65534), since root reads any file whatever its mode. The
// application folder is given to that user so that it could move or replace the box if the
// client tried to. Without root the test's own user is unprivileged already. That user runs a
// copy of the settings program, with the libraries it loads, in a folder of its own that it can
// enter: the build tree may lie where it cannot (a home of mode 0700).
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

#include "box.h"
#include "copied_programs.h"
#include "figures.h"
#include "offscreen_app.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_adapter.h"
#include "store.h"
#include "temp_app_dir.h"

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr uid_t kUnprivileged = 65534;  // "nobody"
constexpr int kTimeoutMs = 120000;      // bounds a hang of a sanitised start on a busy machine

bool runningAsRoot() { return ::geteuid() == 0; }

// Gives the path to the unprivileged user when the test runs as root.
void handOver(const QString& path) {
  if (!runningAsRoot()) return;
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUnprivileged, kUnprivileged), 0)
      << path.toStdString();
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t inode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The settings program (fault_settings_child) copied with its libraries into a folder every
// user can enter.
class SettingsProgram {
 public:
  SettingsProgram() {
    if (!_folder.isValid()) throw std::runtime_error("cannot make a folder for the program");
    QFile(_folder.path())
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    _path =
        _copies.add(QStringLiteral(FAULT_SETTINGS_CHILD), QStringLiteral("fault_settings_child"));
  }

  const QString& path() const { return _path; }
  void prepare(QProcessEnvironment& environment) const { _copies.prepare(environment); }

 private:
  QTemporaryDir _folder;
  test_support::CopiedPrograms _copies{_folder.path()};
  QString _path;
};

// One start of the settings program in the application folder, as the unprivileged user when
// the test runs as root; its output lines, or none when it failed.
std::optional<QStringList> startSettings(const SettingsProgram& program,
                                         const test_support::TempAppDir& app,
                                         const QStringList& arguments = {}) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  program.prepare(environment);
  environment.insert("VEYRA_APP_DIR", app.path());
  environment.insert("HOME", app.path());
  environment.remove("XDG_RUNTIME_DIR");
  child.setProcessEnvironment(environment);
  child.setWorkingDirectory(app.path());
  if (runningAsRoot()) {
    child.setChildProcessModifier([] {
      // Between fork and exec: system calls only.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 ||
          ::setuid(kUnprivileged) != 0) {
        ::_exit(126);
      }
    });
  }
  child.start(program.path(), arguments);
  if (!child.waitForFinished(kTimeoutMs) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0) {
    ADD_FAILURE() << "the start failed (" << child.exitCode()
                  << "): " << child.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(UnreadableSettingsBox, IsNeitherMovedAsideNorOverwrittenAndIsReadOnceItCanBe) {
  fault_test::Figures figures{"settings box unreadable at a start", 0, 0, 0, "settings"};
  test_support::offscreenApplication();
  test_support::TempAppDir app;
  const SettingsProgram program;
  ASSERT_TRUE(QDir(app.path()).mkpath("logs"));
  {
    kvstore::Store store(QFile::encodeName(app.path()).toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    auto box = store.openBox<PersistentData>("cache");
    box->put("persistentData", std::make_shared<PersistentData>(PersistentData::Fields{
                                   .quitOnClose = true, .zoomLevel = QStringLiteral("100%")}));
    box->flush();
  }
  const QString boxFile = app.file("cache.box");
  const QByteArray stored = readAll(boxFile);
  const ino_t storedInode = inode(boxFile);
  ASSERT_FALSE(stored.isEmpty());
  for (const QString& path : {app.path(), app.file("logs"), boxFile}) handOver(path);

  // The box cannot be read at this start; the user changes a setting during the run.
  ASSERT_EQ(::chmod(QFile::encodeName(boxFile).constData(), 0), 0);
  ++figures.injected;
  const auto unreadable = startSettings(program, app, {"zoomLevel", "75%"});
  // Not asserted: a box gone here is a loss, which the next start counts.
  EXPECT_EQ(::chmod(QFile::encodeName(boxFile).constData(), 0600), 0) << "the box is gone";
  EXPECT_TRUE(unreadable);
  EXPECT_EQ(unreadable.value_or(QStringList()),
            QStringList({"zoomLevel=40% quitOnClose=false held=1", "changed=1"}))
      << "the run goes on with the defaults";

  EXPECT_EQ(readAll(boxFile), stored) << "the box was overwritten";
  EXPECT_EQ(inode(boxFile), storedInode) << "the box was replaced";
  EXPECT_EQ(QDir(app.path()).entryList({"cache.box.*"}, QDir::Files | QDir::Hidden), QStringList())
      << "the box was moved aside or a save was begun";
  const QString log = QString::fromUtf8(readAll(app.file("logs/rendering.log")));
  EXPECT_TRUE(log.contains("Settings box could not be read; kept as it is")) << log.toStdString();
  EXPECT_TRUE(log.contains("Permission denied")) << log.toStdString();

  // The next start, with the file readable again, finds the settings of before.
  const auto readable = startSettings(program, app);
  // Lost: the settings of before that this start does not find as they were.
  const QStringList found =
      readable ? readable->value(0).split(' ', Qt::SkipEmptyParts) : QStringList();
  for (const char* setting : {"zoomLevel=100%", "quitOnClose=true"})
    figures.lost += !found.contains(QLatin1String(setting));
  ASSERT_TRUE(readable);
  EXPECT_EQ(*readable, QStringList({"zoomLevel=100% quitOnClose=true held=0"}));
  if (readAll(boxFile) == stored && readable->value(0) == "zoomLevel=100% quitOnClose=true held=0")
    ++figures.survived;
  figures.report();
}

}  // namespace
