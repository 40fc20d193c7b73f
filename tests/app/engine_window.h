#pragma once

// The runner's main window as far as the application sees it: a top-level widget whose whole
// content is the engine's view, with the window-frame plug-in registered, the application's
// own frame drawn and the window hidden until the application shows it. The process's
// application object is the guarded one, as in the runner.
#include <QDir>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "engine/host/engine.h"
#include "engine/host/error_hook.h"
#include "engine/plugins/standard_plugins.h"
#include "engine/plugins/window_frame.h"
#include "temp_app_dir.h"

namespace engine_window {

// Made before anything else creates the application object.
inline QApplication& guardedApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "veyra-app-test";
  static char* argv[] = {name, nullptr};
  static auto* app = new engine::GuardedApplication(argc, argv);
  return *app;
}

// The application folder as an installation has it: the "logs" folder that the runner makes.
// The device-information library lies beside the test programs, as beside the runner.
inline void prepareInstall(const test_support::TempAppDir& dir) {
  QDir(dir.path()).mkpath(QStringLiteral("logs"));
}

class EngineWindow {
 public:
  explicit EngineWindow(const std::string& projectFolder) {
    guardedApplication();
    engine::ConfigureWindowFrame(engine::kWindowFrameCustomFrame |
                                 engine::kWindowFrameHideOnStartup);
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view = new QWidget(window.get());
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->resize(1280, 720);
    engine = std::make_unique<engine::Engine>(view, engine::EngineProject(projectFolder));
    engine::RegisterWindowFramePlugin(
        engine->GetRegistrarForPlugin(engine::kWindowFramePluginName));
  }
  ~EngineWindow() {
    window.reset();  // the application's widgets first
    engine.reset();
    engine::ConfigureWindowFrame(0);
  }

  engine::EngineContext* context() const { return engine->context(); }

  std::unique_ptr<QWidget> window;
  QWidget* view = nullptr;
  std::unique_ptr<engine::Engine> engine;
};

}  // namespace engine_window
