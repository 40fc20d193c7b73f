/*
 * Drives the start in sequence: global initialisation, then window and tray, then the root
 * application. Each stage feeds one shared exception pointer, and once it is set the later stages
 * are skipped and a single failure path logs, shows and hands on the reason. The window and tray
 * are built here and then moved into the running application.
 */
#include "shell/app_start.h"

#include <QMessageBox>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "engine/host/engine_context.h"
#include "shell/app_window.h"
#include "shell/du_vodora.h"
#include "shell/system_tray.h"

namespace {

// Stores the exception instead of letting it leave the coroutine. The target of `error` must
// outlive the task; runToEnd ensures that by waiting while its local is in scope.
QCoro::Task<void> catching(QCoro::Task<void> task, std::exception_ptr* error) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
}

// Runs the asynchronous start-up to its end before the entry point returns (a nested event
// loop: the database answers on it), and gives its error, if any.
std::exception_ptr runToEnd(QCoro::Task<void> task) {
  std::exception_ptr error;
  QCoro::waitFor(catching(std::move(task), &error));
  return error;
}

}  // namespace

void showStartupFailureBox(const QString& message) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("系统提示"), message, QMessageBox::Ok);
  box.exec();
}

int startApp(engine::EngineContext* context, StartupHooks hooks) {
  if (!hooks.makeTray) hooks.makeTray = makeSystemTray;
  if (!hooks.showFailure) hooks.showFailure = showStartupFailureBox;

  std::exception_ptr error = runToEnd(Global::initialize());
  std::unique_ptr<AppWindow> window;
  // Declared after the window so that a failed start destroys the tray first, whose callbacks
  // refer to the window.
  std::unique_ptr<SystemTray> tray;
  if (!error) {
    try {
      window = std::make_unique<FrameAppWindow>(context->windowFrame());
      tray = hooks.makeTray();
      initSystemTray(*tray, *window);
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (error) {
    const QString reason = describeError(error);
    BrixLogs::error(QStringLiteral("Start-up failed."), reason);
    // Flushed before the failure is shown, because the default message box blocks until the user
    // dismisses it.
    BrixLogs::flush();
    const QString message = QStringLiteral("客户端启动失败：") + reason;
    hooks.showFailure(message);
    context->setStartupFailure(message.toStdString());
    return 1;
  }
  DuVodora().run(context, std::move(window), std::move(tray), std::move(hooks.overrides));
  return 0;
}
