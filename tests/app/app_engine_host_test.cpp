// The built application (data/app.so) under the engine host, as the runner runs it: the
// window's title and size, the files of the start-up, the remember-me rule, and the guarded
// zone catching an event handler's error.
#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <stdexcept>

#include "database_file.h"
#include "engine/host/view_controller.h"
#include "engine_window.h"
#include "settings_fixture.h"

namespace {

QString renderingLog(const test_support::TempAppDir& dir) {
  QFile log(dir.file("logs/rendering.log"));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

TEST(AppUnderTheEngineHost, StartsShowsItsWindowAndKeepsRunningAfterAnError) {
  engine_window::guardedApplication();
  fixtures::SettingsFolder folder;
  engine_window::prepareInstall(folder.app);
  folder.seed({.rememberMe = false,
               .loginList = std::make_shared<TextMap>(TextMap{{"13800000001", "tok"}})});

  // The runner's order: the view controller runs app_main, then the plug-ins are registered
  // and the view is put into the window.
  engine::ConfigureWindowFrame(engine::kWindowFrameCustomFrame | engine::kWindowFrameHideOnStartup);
  engine::ViewController controller(1280, 720, engine::EngineProject(VEYRA_APP_DATA_DIR));
  ASSERT_NE(controller.engine(), nullptr) << controller.error();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  engine::RegisterWindowFramePlugin(
      controller.engine()->GetRegistrarForPlugin(engine::kWindowFramePluginName));
  layout->addWidget(controller.view());

  ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 30000));
  EXPECT_EQ(window.windowTitle(), "Veyra云客户端");
  EXPECT_EQ(window.size(), QSize(1600, 900));
  EXPECT_EQ(window.minimumSize(), QSize(1600, 900));
  EXPECT_TRUE(QFile::exists(folder.app.file("cache.box")));
  EXPECT_EQ(database_file::userVersion(folder.app.file("cache.dll")), 3);
  // Remember-me was off: the stored token is gone from the box on disk (saved in the
  // background).
  EXPECT_TRUE(
      QTest::qWaitFor([&folder] { return folder.onDisk()->loginList()->isEmpty(); }, 30000));

  QTimer::singleShot(0, [] { throw std::runtime_error("a handler of the application failed"); });
  ASSERT_TRUE(QTest::qWaitFor(
      [&folder] {
        return renderingLog(folder.app).contains("a handler of the application failed");
      },
      30000));
  EXPECT_TRUE(renderingLog(folder.app).contains("DuVodora report error."));
  bool later = false;
  QTimer::singleShot(0, [&later] { later = true; });
  EXPECT_TRUE(QTest::qWaitFor([&later] { return later; }, 30000));
  EXPECT_TRUE(window.isVisible());
  engine::ConfigureWindowFrame(0);
}

}  // namespace
