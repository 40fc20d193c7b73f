// The engine host: loading the UI application, its root widget in the view, failures to start,
// plug-in registration order and the window-frame plug-in.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "engine/codec/encodable_value_text.h"
#include "engine/host/view_controller.h"
#include "engine/messaging/method_channel.h"
#include "engine/plugins/standard_plugins.h"
#include "engine/textures/texture_registrar.h"
#include "offscreen_app.h"
#include "temp_app_dir.h"

namespace {

using engine::EncodableValue;
using engine::EngineProject;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResult;
using engine::ViewController;

EngineProject TestProject(std::vector<std::string> arguments = {}) {
  EngineProject project(ENGINE_TEST_APP_DIR);
  project.set_entrypoint_arguments(std::move(arguments));
  return project;
}

// The runner's main window as far as the engine cares: a top-level widget whose whole client
// area is the engine's view; it remembers being closed.
class MainWindow : public QWidget {
 public:
  explicit MainWindow(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }
  bool closed = false;
  QStringList* steps = nullptr;  // "window closes" is added here when set

 protected:
  void closeEvent(QCloseEvent* event) override {
    closed = true;
    if (steps != nullptr) *steps << "window closes";
    QWidget::closeEvent(event);
  }
};

// Records the window title each time the window is shown.
class ShowWatcher : public QObject {
 public:
  QStringList titlesWhenShown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      titlesWhenShown << static_cast<QWidget*>(watched)->windowTitle();
    }
    return false;
  }
};

class EngineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    engine::ConfigureWindowFrame(0);
  }
  void TearDown() override { engine::ConfigureWindowFrame(0); }
};

TEST_F(EngineHostTest, RelativeProjectFolderIsTakenBesideTheExecutable) {
  const EngineProject project("data");
  EXPECT_EQ(project.folder(), QCoreApplication::applicationDirPath().toStdString() + "/data");
  EXPECT_EQ(project.application_library_path(), project.folder() + "/app.so");
}

TEST_F(EngineHostTest, ApplicationFillsTheViewWithItsRootWidget) {
  ViewController controller(400, 300, TestProject({"--first", "二"}));
  ASSERT_NE(controller.engine(), nullptr) << controller.error();
  ASSERT_NE(controller.view(), nullptr);
  EXPECT_EQ(controller.view()->size(), QSize(400, 300));

  auto* root = controller.view()->findChild<QLabel*>("testAppRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(controller.engine()->context()->rootWidget(), root);
  EXPECT_EQ(root->text(), QString::fromUtf8("--first 二"));  // the entry arguments reached it

  controller.view()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.view()));
  EXPECT_EQ(root->geometry(), controller.view()->rect());
  controller.view()->resize(500, 220);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return root->geometry() == controller.view()->rect(); }, 30000));
  EXPECT_EQ(root->size(), QSize(500, 220));
}

TEST_F(EngineHostTest, ApplicationThatCannotStartIsReportedToTheCaller) {
  test_support::TempAppDir dir;
  dir.write("broken/app.so", "this is not a shared library");
  EngineProject noEntry(ENGINE_TEST_APP_NO_ENTRY_DIR);
  struct Case {
    const char* what;
    EngineProject project;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", EngineProject(dir.file("nowhere").toStdString()), "does not exist"},
      {"not a library", EngineProject(dir.file("broken").toStdString()), "cannot be loaded"},
      {"no entry point", noEntry, "has no entry point app_main"},
      {"entry point refuses", TestProject({"fail"}), "app_main returned 3"},
      {"entry point refuses and says why", TestProject({"fail-why"}),
       "app_main returned 4: the settings box cannot be opened"},
  };
  for (const auto& c : cases) {
    ViewController controller(100, 100, c.project);
    EXPECT_EQ(controller.engine(), nullptr) << c.what;
    EXPECT_EQ(controller.view(), nullptr) << c.what;
    EXPECT_NE(controller.error().find(c.reason), std::string::npos)
        << c.what << ": " << controller.error();
  }
}

TEST_F(EngineHostTest, ApplicationCallsWaitUntilThePlatformHasRegisteredItsChannels) {
  ViewController controller(200, 100, TestProject({"handshake"}));
  engine::Engine* engine = controller.engine();
  ASSERT_NE(engine, nullptr) << controller.error();

  // As the runner does after creating the view controller, in the same turn of the loop.
  std::vector<std::string> calls;
  std::string outcome;
  MethodChannel channel(engine->messenger(), "test.platform/methods");
  channel.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    calls.push_back(call.method_name());
    if (call.method_name() == "outcome") outcome = std::get<std::string>(*call.arguments());
    if (call.method_name() == "ready") {
      result->NotImplemented();
    } else {
      result->Success();
    }
  });
  // An awaited call whose answer never comes keeps its coroutine: wait until both answered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.empty(); }, 30000));
  // The exception raised by the engine library was caught inside the application library.
  EXPECT_EQ(outcome, "not implemented");

  // And the application's own handler answers the platform, errors included.
  MethodChannel appChannel(engine->messenger(), "test.app/methods");
  std::vector<std::string> answers;
  for (const char* method : {"echo", "fail", "other"}) {
    appChannel.InvokeMethod(method, std::make_unique<EncodableValue>(std::int64_t{5}),
                            std::make_unique<engine::MethodResultFunctions>(
                                [&](const EncodableValue& value) {
                                  answers.push_back("success " + engine::DescribeValue(value));
                                },
                                [&](const std::string& code, const std::string& message,
                                    const EncodableValue& details) {
                                  answers.push_back("error " + code + " " + message + " " +
                                                    engine::DescribeValue(details));
                                },
                                [&] { answers.push_back("not implemented"); }));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 30000));
  EXPECT_EQ(answers, (std::vector<std::string>{"success int64 5", "error E1 refused int32 7",
                                               "not implemented"}));
  // The application's answers came after any call it made before them: it made these two only.
  EXPECT_EQ(calls, (std::vector<std::string>{"ready", "outcome"}));
}

TEST_F(EngineHostTest, PluginsAreRegisteredByNameInOrderWithTheEngineServices) {
  ViewController controller(200, 100, TestProject());
  engine::Engine* engine = controller.engine();
  ASSERT_NE(engine, nullptr) << controller.error();

  const struct {
    const char* name;
    void (*registerPlugin)(engine::PluginRegistrar*);
  } plugins[] = {
      {engine::kWindowFramePluginName, engine::RegisterWindowFramePlugin},
      {engine::kConnectivityPluginName, engine::RegisterConnectivityPlugin},
      {engine::kContextMenuPluginName, engine::RegisterContextMenuPlugin},
      {engine::kEngineContextPluginName, engine::RegisterEngineContextPlugin},
      {engine::kSharePluginName, engine::RegisterSharePlugin},
      {engine::kSqlitePluginName, engine::RegisterSqlitePlugin},
      {engine::kMenusDragDropPluginName, engine::RegisterMenusDragDropPlugin},
      {engine::kSystemTrayPluginName, engine::RegisterSystemTrayPlugin},
      {engine::kUrlLauncherPluginName, engine::RegisterUrlLauncherPlugin},
  };
  std::vector<std::string> expected;
  for (const auto& plugin : plugins) {
    engine::PluginRegistrar* registrar = engine->GetRegistrarForPlugin(plugin.name);
    plugin.registerPlugin(registrar);
    expected.push_back(plugin.name);
    EXPECT_EQ(registrar->name(), plugin.name);
    EXPECT_EQ(registrar->messenger(), engine->messenger());
    EXPECT_EQ(registrar->texture_registrar(), engine->texture_registrar());
    EXPECT_EQ(registrar->plugins().size(), 1u);
  }
  // A name asked for again is the same registrar and keeps its place.
  engine::PluginRegistrar* again = engine->GetRegistrarForPlugin(engine::kSharePluginName);
  EXPECT_EQ(again, engine->GetRegistrarForPlugin(engine::kSharePluginName));
  engine->GetRegistrarForPlugin("VarnoPlugin");
  expected.push_back("VarnoPlugin");
  EXPECT_EQ(engine->RegisteredPluginNames(), expected);
  // The application sees the same textures as the plug-ins.
  EXPECT_EQ(engine->context()->textureRegistrar(), engine->texture_registrar());
}

TEST_F(EngineHostTest, WindowFrameWithCustomFrameKeepsTheWindowHiddenUntilTheAppShowsIt) {
  engine::ConfigureWindowFrame(engine::kWindowFrameCustomFrame | engine::kWindowFrameHideOnStartup);
  ViewController controller(1280, 720, TestProject());
  engine::Engine* engine = controller.engine();
  ASSERT_NE(engine, nullptr) << controller.error();
  engine::WindowFrame* frame = engine->context()->windowFrame();

  // The runner's order: plug-ins, then the view goes into the (not yet shown) main window.
  engine::RegisterWindowFramePlugin(engine->GetRegistrarForPlugin(engine::kWindowFramePluginName));
  MainWindow window(controller.view());
  ShowWatcher watcher;
  window.installEventFilter(&watcher);
  EXPECT_FALSE(frame->isReady());
  EXPECT_EQ(frame->window(), nullptr);

  // The test application sets title and sizes and shows the window when the frame is ready;
  // nothing shows it before.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 30000));
  EXPECT_EQ(watcher.titlesWhenShown, QStringList{"Engine test app"});
  EXPECT_TRUE(frame->isReady());
  EXPECT_EQ(frame->window(), &window);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window.windowTitle(), "Engine test app");
  EXPECT_EQ(window.minimumSize(), QSize(640, 360));
  EXPECT_EQ(window.size(), QSize(640, 360));

  frame->hide();
  EXPECT_FALSE(window.isVisible());
  frame->show();
  EXPECT_TRUE(window.isVisible());
  frame->close();
  EXPECT_TRUE(window.closed);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(EngineHostTest, WindowFrameWithoutConfigurationShowsTheSystemFramedWindowAtOnce) {
  ViewController controller(300, 200, TestProject());
  engine::Engine* engine = controller.engine();
  ASSERT_NE(engine, nullptr) << controller.error();
  MainWindow window(controller.view());
  bool readyFirst = false;
  engine->window_frame()->whenReady([&] { readyFirst = window.isVisible(); });
  engine::RegisterWindowFramePlugin(engine->GetRegistrarForPlugin(engine::kWindowFramePluginName));
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine->window_frame()->isReady(); }, 30000));
  EXPECT_TRUE(readyFirst);  // shown by the plug-in before the ready callbacks ran
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The runner ends the process as its window closes: the application hears of every close
// before the window handles it, whether the application closes the window or the window
// manager does (a close event to the native window, as Alt+F4 or the taskbar send it).
TEST_F(EngineHostTest, WindowFrameTellsOfEveryCloseBeforeTheWindowHandlesIt) {
  ViewController controller(300, 200, TestProject());
  engine::Engine* engine = controller.engine();
  ASSERT_NE(engine, nullptr) << controller.error();
  MainWindow window(controller.view());
  QStringList steps;
  window.steps = &steps;
  engine::WindowFrame* frame = engine->window_frame();
  frame->whenClosing([&] { steps << "first callback"; });
  frame->whenClosing([&] { steps << "second callback"; });
  engine::RegisterWindowFramePlugin(engine->GetRegistrarForPlugin(engine::kWindowFramePluginName));
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isReady() && window.isVisible(); }, 30000));
  const QStringList oneClose = {"first callback", "second callback", "window closes"};

  frame->close();
  EXPECT_EQ(steps, oneClose);

  steps.clear();
  window.show();
  ASSERT_NE(window.windowHandle(), nullptr);
  QCloseEvent byWindowManager;
  QCoreApplication::sendEvent(window.windowHandle(), &byWindowManager);
  EXPECT_EQ(steps, oneClose);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
