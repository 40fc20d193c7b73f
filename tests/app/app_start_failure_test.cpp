// A start that fails: a service address of plain http to another machine, then a database that
// cannot be opened. Each is logged, shown in the message box and handed to the engine, and the
// entry point reports the failure; no root application is made. A broken device-information
// library planted in the application folder plays no part: code is never loaded from there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "engine_window.h"
#include "settings_fixture.h"
#include "shell/app_start.h"
#include "shell_fakes.h"

namespace {

TEST(AppStartFailure, AFailingStepIsLoggedShownAndEndsTheStart) {
  engine_window::guardedApplication();
  fixtures::SettingsFolder folder;
  QDir(folder.app.path()).mkpath("logs");
  folder.app.write("libvarno_device_info.so", "not a library");
  folder.app.write("config.ini", "[Common]\napiBase=http://api.example.com\n");

  QStringList failures;
  bool trayMade = false;
  StartupHooks hooks{.makeTray =
                         [&trayMade] {
                           trayMade = true;
                           return std::make_unique<shell_test::FakeTray>(
                               std::make_shared<shell_test::FakeTray::Seen>());
                         },
                     .showFailure = [&failures](const QString& message) { failures << message; },
                     .overrides = {}};
  {
    engine_window::EngineWindow host(folder.app.path().toStdString());
    EXPECT_EQ(startApp(host.context(), hooks), 1);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("客户端启动失败：apiBase http://api.example.com "))
        << failures[0].toStdString();
    EXPECT_EQ(host.engine->startup_failure(), failures[0].toStdString());
    EXPECT_EQ(host.context()->rootWidget(), nullptr);
    EXPECT_FALSE(trayMade);
  }

  // A service on this machine, but the database file cannot be a database.
  folder.app.write("config.ini", "[Common]\napiBase=http://127.0.0.1:9\n");
  QDir(folder.app.path()).mkdir("cache.dll");
  {
    engine_window::EngineWindow host(folder.app.path().toStdString());
    EXPECT_EQ(startApp(host.context(), hooks), 1);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(host.engine->startup_failure(), failures[1].toStdString());
    EXPECT_EQ(host.context()->rootWidget(), nullptr);
    EXPECT_FALSE(trayMade);
  }
  BrixLogs::flush();
  QFile log(folder.app.file("logs/rendering.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(log.readAll()).count("Start-up failed."), 2);
  Global::closeDatabase();
}

}  // namespace
