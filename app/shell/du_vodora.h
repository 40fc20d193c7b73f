#pragma once

#include <exception>
#include <memory>

#include "shell/my_app.h"
#include "stack_trace.h"

namespace engine {
class EngineContext;
}

// The guarded zone in which the whole application runs: every error that nothing else catches
// (what escapes an event handler, which the engine's error hook hands over, and every step
// started without being awaited) is written to the application log as "DuVodora report
// error." with its stack, and the application keeps running.
class DuVodora {
 public:
  // Installs the toolkit's error hook, then runs the body in the zone: the root MyApp as the
  // engine's root widget and, once the native window is ready, its title "Veyra云客户端", the
  // minimum and initial size 1600×900, centred on the screen, and shown. Returns the root.
  MyApp* run(engine::EngineContext* context, std::unique_ptr<AppWindow> window,
             std::unique_ptr<SystemTray> tray, MyApp::Overrides overrides = {});

  static void _reportError(std::exception_ptr error, stacktrace::StackTrace stack);
};
