// The main window in process: hidden until the application shows it, the engine's view as its
// whole content, the channels and plug-ins registered on the engine, and the second start's
// guard restoring the existing window. One window per test process, as the single-instance
// mutex allows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "engine/host/view_controller.h"
#include "engine/messaging/app_method_channel.h"
#include "engine/plugins/standard_plugins.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "scoped_env.h"
#include "window/plugin_registration.h"
#include "window/velt_window.h"

namespace {

constexpr char kTitle[] = "Veyra云客户端";

engine::EngineProject TestProject() {
  engine::EngineProject project(RUNNER_TEST_APP_DIR);
  project.set_entrypoint_arguments({"hidden"});  // the test application leaves it hidden
  return project;
}

// The process's one main window, in its own runtime and application folders.
VeltWindow& MainWindow() {
  static VeltWindow* window = [] {
    static QTemporaryDir runtime;
    static QTemporaryDir app;
    static test_support::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    static test_support::ScopedEnv app_env("VEYRA_APP_DIR", app.path().toUtf8());
    test_support::offscreenApplication();
    auto* created = new VeltWindow(TestProject());
    EXPECT_TRUE(created->CreateFrame(kTitle, {10, 10}, {1280, 720}));
    // The window frame takes the window on a later turn of the loop.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return created->view_controller() != nullptr &&
                 created->view_controller()->engine()->window_frame()->window() ==
                     created->Handle();
        },
        30000));
    return created;
  }();
  return *window;
}

const std::vector<std::string> kPluginOrder = {
    engine::kWindowFramePluginName,   engine::kConnectivityPluginName,
    engine::kContextMenuPluginName,   engine::kEngineContextPluginName,
    engine::kSharePluginName,         engine::kSqlitePluginName,
    engine::kMenusDragDropPluginName, engine::kSystemTrayPluginName,
    engine::kUrlLauncherPluginName,
};

TEST(PluginRegistration, RegistersTheNinePluginsInOrder) {
  test_support::offscreenApplication();
  QWidget view;
  engine::Engine engine(&view, engine::EngineProject(RUNNER_TEST_APP_DIR));
  RegisterAllPlugins(&engine);
  EXPECT_EQ(engine.RegisteredPluginNames(), kPluginOrder);
  for (const auto& name : kPluginOrder) {
    EXPECT_EQ(engine.GetRegistrarForPlugin(name)->plugins().size(), 1u) << name;
  }
}

TEST(MainWindow, IsAHiddenFramelessWindowWhoseContentIsTheEngineView) {
  VeltWindow& window = MainWindow();
  QWidget* frame = window.Handle();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8(kTitle));
  EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(frame->pos(), QPoint(10, 10));
  EXPECT_EQ(frame->size(), QSize(1280, 720));

  ASSERT_NE(window.view_controller(), nullptr);
  QWidget* view = window.view_controller()->view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), frame);
  EXPECT_EQ(view->geometry(), frame->rect());
  EXPECT_EQ(window.view_controller()->engine()->window_frame()->window(), frame);

  // The manager channel's registrar first, then the plug-ins in their order.
  std::vector<std::string> expected = {"VarnoPlugin"};
  expected.insert(expected.end(), kPluginOrder.begin(), kPluginOrder.end());
  EXPECT_EQ(window.view_controller()->engine()->RegisteredPluginNames(), expected);
}

TEST(MainWindow, ServesBothChannelsAnsweringUnknownMethodsAsNotImplemented) {
  engine::Engine* engine = MainWindow().view_controller()->engine();
  std::vector<engine::MessageTraceRecord> trace;
  engine->messenger_hub().SetTraceHook(
      [&trace](const engine::MessageTraceRecord& record) { trace.push_back(record); });
  for (const char* channel :
       {"com.channel.manager.varno/methods", "com.channel.obs.varno/methods"}) {
    SCOPED_TRACE(channel);
    engine::AppMethodChannel app_side(engine->context()->messenger(), channel);
    EXPECT_THROW(test_support::runTask(app_side.invokeMethod("NoSuchMethod")),
                 engine::MissingPluginException);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().channel, channel);
    EXPECT_TRUE(trace.back().handled);  // the runner's handler answered
  }
  engine->messenger_hub().SetTraceHook(nullptr);
}

TEST(MainWindow, ContentFollowsTheSizeAndTakesTheFocusOnActivation) {
  QWidget* frame = MainWindow().Handle();
  QWidget* view = MainWindow().view_controller()->view();
  frame->show();
  frame->resize(900, 600);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 900, 600));

  view->clearFocus();
  QApplication::setActiveWindow(frame);
  EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
  // The view takes the focus when the activation reaches the frame, which may come after the
  // window system reports the window active.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }));
  EXPECT_EQ(QApplication::focusWidget(), view);
  frame->hide();
  frame->resize(1280, 720);
}

TEST(MainWindow, ASecondCreationIsRefusedAndRestoresTheExistingWindow) {
  QWidget* frame = MainWindow().Handle();
  struct Case {
    const char* name;
    void (*prepare)(QWidget*);
    bool maximized;
  };
  const Case cases[] = {
      {"hidden in the tray", [](QWidget* w) { w->hide(); }, false},
      {"minimised", [](QWidget* w) { w->showMinimized(); }, false},
      {"maximised", [](QWidget* w) { w->showMaximized(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->showNormal();
    c.prepare(frame);
    VeltWindow second(TestProject());
    EXPECT_FALSE(second.CreateFrame(kTitle, {10, 10}, {1280, 720}));
    EXPECT_EQ(second.Handle(), nullptr);
    EXPECT_EQ(second.view_controller(), nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(frame->isMaximized(), c.maximized);
  }
  frame->showNormal();
  frame->hide();
}

}  // namespace
