/*
 * Installs the error handler, builds the root widget and defers the window's setup until the frame
 * is ready. Errors from the handler and from the setup itself meet in one reporting function. The
 * root takes over the window and tray, and the engine context receives the root.
 */
#include "shell/du_vodora.h"

#include <QSize>

#include "commons/detached_task.h"
#include "engine/host/engine_context.h"
#include "engine/host/error_hook.h"
#include "engine/plugins/window_frame.h"
#include "shell/app_window.h"
#include "shell/system_tray.h"

namespace {
constexpr QSize kWindowSize(1600, 900);
}

void DuVodora::_reportError(std::exception_ptr error, stacktrace::StackTrace stack) {
  reportUncaughtError(std::move(error), std::move(stack));
}

MyApp* DuVodora::run(engine::EngineContext* context, std::unique_ptr<AppWindow> window,
                     std::unique_ptr<SystemTray> tray, MyApp::Overrides overrides) {
  // Set before the root is built, so the handler is already in place for whatever the construction
  // starts.
  engine::SetErrorHandler([](std::exception_ptr error) {
    _reportError(std::move(error), stacktrace::StackTrace::current(1));
  });
  try {
    auto* root = new MyApp(std::move(window), std::move(tray), std::move(overrides));
    context->setRootWidget(root);
    engine::WindowFrame* frame = context->windowFrame();
    // The frame pointer is captured by value, so the callback does not depend on locals of this
    // call.
    frame->whenReady([frame] {
      frame->setTitle(MyApp::title);
      // Sized before centring, so the window of its final size is the one centred.
      frame->setMinimumSize(kWindowSize);
      frame->setSize(kWindowSize);
      frame->centerOnScreen();
      frame->show();
    });
    return root;
  } catch (...) {
    _reportError(std::current_exception(), stacktrace::StackTrace::current());
    // Callers must allow for null: it means that building or attaching the root, or registering
    // the ready callback, threw and was reported.
    return nullptr;
  }
}
