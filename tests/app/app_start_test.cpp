// The start-up in process: Global::initialize in its order, the tray, and the guarded zone
// with the root application in the engine's window (title, size, shown).
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/executable_folder.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "database_file.h"
#include "engine_window.h"
#include "run_task.h"
#include "scoped_env.h"
#include "settings/persistent_data_adapter.h"
#include "settings_fixture.h"
#include "shell/app_start.h"
#include "shell/my_app.h"
#include "shell_fakes.h"

namespace {

using shell_test::FakeTray;

// A folder beside the test program, filled by the test and removed with what it holds when the
// test ends.
class FolderBesideProgram {
 public:
  explicit FolderBesideProgram(const QString& name) : _path(programFolder() + name) {
    QDir().mkpath(_path);
  }
  ~FolderBesideProgram() { QDir(_path).removeRecursively(); }
  FolderBesideProgram(const FolderBesideProgram&) = delete;
  FolderBesideProgram& operator=(const FolderBesideProgram&) = delete;

  const QString& path() const { return _path; }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile file(_path + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

 private:
  QString _path;
};

QString logText(const test_support::TempAppDir& dir) {
  BrixLogs::flush();
  QFile log(dir.file("logs/rendering.log"));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

TEST(AppStart, RunsTheStartUpThenTheGuardedZoneWithTheWindowSetUp) {
  engine_window::guardedApplication();
  fixtures::SettingsFolder folder;  // the application folder and a protection key
  folder.seed({.rememberMe = false,
               .loginList = std::make_shared<TextMap>(TextMap{{"13800000001", "tok"}})});
  engine_window::prepareInstall(folder.app);
  folder.app.write("config.ini", "[Common]\nchannel=xyz\n");
  // The updater's folder beside the program, with what the updater wrote and what a killed
  // upgrade download left; and the clipboard's downloads with a killed download's part beside
  // a file of the user's named like one.
  const FolderBesideProgram updater("Solvard");
  updater.write("launcher.ini", "[system]\nversionIterateNo=52401\n");
  updater.write(".client.exe.00000000000000a1.veyra-part", "a killed download's part");
  folder.app.write("downloads/.clip.bin.00000000000000b2.veyra-part", "a killed download's part");
  folder.app.write("downloads/notes.txt.part", "the user's own file");
  // A run that was killed left a packed copy of an upload in the user's cache.
  test_support::ScopedEnv cache("XDG_CACHE_HOME", (folder.app.path() + "/cache").toUtf8());
  folder.app.write("cache/lumo_mobile/uploads/killed/0123.tar", "a killed run's copy");
  folder.app.write("cache/lumo_mobile/uploads/killed.lock", {});

  engine_window::EngineWindow host(folder.app.path().toStdString());
  auto tray = std::make_shared<FakeTray::Seen>();
  QStringList calls, failures;
  StartupHooks hooks{
      .makeTray = [tray] { return std::make_unique<FakeTray>(tray); },
      .showFailure = [&failures](const QString& message) { failures << message; },
      .overrides =
          [&calls](ProviderContainer& c) { shell_test::installRecordingNeighbours(c, calls); }};
  ASSERT_EQ(startApp(host.context(), hooks), 0) << failures.join(' ').toStdString();
  EXPECT_TRUE(failures.isEmpty());

  // Global::initialize, every step.
  EXPECT_EQ(Global::version, "1.0.0");
  EXPECT_TRUE(Global::deviceInfo.get("").is_object());  // the one call of the library
  EXPECT_EQ(Global::channel, "xyz");
  EXPECT_EQ(Global::platform, "windows");
  EXPECT_EQ(Global::versionIterateNo, 52401);
  EXPECT_TRUE(QDir(folder.app.file("cache/lumo_mobile/uploads")).isEmpty());
  EXPECT_EQ(QDir(updater.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"launcher.ini"}));
  EXPECT_EQ(QDir(folder.app.file("downloads")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"notes.txt.part"}));
  EXPECT_TRUE(QFile::exists(folder.app.file("cache.box")));
  EXPECT_EQ(database_file::userVersion(folder.app.file("cache.dll")), 3);
  EXPECT_TRUE(Global::getPersistentData(QStringLiteral("userToken")).isNone());  // no remember-me
  EXPECT_TRUE(folder.onDisk()->loginList()->isEmpty());

  // The tray, then the root application in the engine's view.
  EXPECT_EQ(tray->toolTip, "Veyra云客户端");
  EXPECT_EQ(tray->labels.size(), 5);
  auto* root = qobject_cast<MyApp*>(host.context()->rootWidget());
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&host] { return host.window->isVisible(); }, 30000));
  EXPECT_EQ(host.window->windowTitle(), "Veyra云客户端");
  EXPECT_EQ(host.window->size(), QSize(1600, 900));
  EXPECT_EQ(host.window->minimumSize(), QSize(1600, 900));
  EXPECT_TRUE(host.window->windowFlags() & Qt::FramelessWindowHint);

  // The tray's entries reach the real window.
  root->appWindow().hide();
  EXPECT_FALSE(host.window->isVisible());
  root->appWindow().show();
  EXPECT_TRUE(host.window->isVisible());

  // The guarded zone: an event handler that throws and a detached step that fails are logged,
  // and the application goes on.
  QTimer::singleShot(0, [] { throw std::runtime_error("a handler failed"); });
  startDetached([]() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::logic_error("a detached step failed");
  }());
  bool later = false;
  QTimer::singleShot(20, [&later] { later = true; });
  ASSERT_TRUE(QTest::qWaitFor([&later] { return later; }, 30000));
  const QString log = logText(folder.app);
  EXPECT_EQ(log.count("DuVodora report error."), 2) << log.toStdString();
  EXPECT_TRUE(log.contains("a handler failed"));
  EXPECT_TRUE(log.contains("a detached step failed"));
  EXPECT_TRUE(host.window->isVisible());

  host.window.reset();
  Global::closeDatabase();
}

}  // namespace
