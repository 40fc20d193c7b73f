#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "shell/my_app.h"

namespace engine {
class EngineContext;
}

// What the start-up takes from its surroundings; tests replace the tray and the message box.
struct StartupHooks {
  std::function<std::unique_ptr<SystemTray>()> makeTray;
  // Shows why the start failed (a message box titled "系统提示").
  std::function<void(const QString& message)> showFailure;
  MyApp::Overrides overrides;
};

// The application's start, run by the engine's call of app_main: Global::initialize to its
// end, then the tray, then the guarded zone with the root application. A failing step (the
// device-information library, the settings box, the database, the tray) is logged, shown in a
// message box and handed to the engine as the reason of the failed start, and the result is 1;
// otherwise 0.
int startApp(engine::EngineContext* context, StartupHooks hooks = {});

// The message box of a failed start.
void showStartupFailureBox(const QString& message);
