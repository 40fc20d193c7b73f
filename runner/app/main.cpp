// Entry point of lumo_mobile, the runner that hosts the UI application in its main window.
#include <spdlog/spdlog.h>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/crash_clock.h"
#include "app/crash_dump.h"
#include "app/debugger.h"
#include "app/instance_mutex.h"
#include "app/platform_init.h"
#include "app/run_log.h"
#include "app/running_instance.h"
#include "engine/host/engine_project.h"
#include "sessions/ui_threads.h"
#include "utils/system_check.h"
#include "window/velt_window.h"

int main(int argc, char* argv[]) {
  InstallCrashDumpWriter();

  if (!Is64BitSystem()) {
    ShowSystemPrompt(QStringLiteral("目前只兼容 64 位 Win7+ 系统"), 0);
    return 0;
  }

  // Before the application object takes Qt's own options out of argv.
  std::vector<std::string> arguments = CommandLineArgsUtf8(argc, argv);
  const std::unique_ptr<QApplication> application = InitializePlatform(argc, argv, "初始化错误", 1);

  // Only the start that goes on as the running instance clears and opens the log files: a
  // second start, which hands over to the running one, leaves its files alone. A start whose
  // application folder cannot be guarded is refused: a second client could share its files.
  switch (TakeInstanceLock()) {
    case InstanceLock::kHeld:
      initLog();
      if (const std::string problem = InstanceChannelProblem(); !problem.empty()) {
        spdlog::warn(
            "No instance channel ({}): the application folder's lock alone guards this "
            "client, and later starts cannot reach it",
            problem);
      }
      for (const std::string& note : InstanceLockNotes()) spdlog::warn("{}", note);
      break;
    case InstanceLock::kHeldByAnother:
      initLogWithoutFiles();
      break;
    case InstanceLock::kUnavailable:
      initLogWithoutFiles();
      spdlog::error("The single-instance lock cannot be had ({}); the start is refused",
                    InstanceLockProblem());
      ShowSystemPrompt(QStringLiteral("初始化错误"), 1,
                       QString::fromStdString(InstanceLockRefusal()));
      return 1;
  }

  // The crash dump is named in local time: its table of offsets follows time-zone changes.
  QTimer crash_clock_refresh;
  crash_clock_refresh.callOnTimeout([] { crash_clock::Refresh(); });
  crash_clock_refresh.start(std::chrono::hours(1));

  if (ShowRunningInstanceWindow(IsDebuggerAttached())) {
    spdlog::info("The running instance shows its window; this start ends");
    return 0;
  }

  engine::EngineProject project("data");
  project.set_entrypoint_arguments(std::move(arguments));

  auto window = std::make_unique<VeltWindow>(project);
  // A start that the running instance answered by bringing its window back has done its job,
  // as one that found the window visible has.
  if (!window->CreateFrame("Veyra云客户端", {10, 10}, {1280, 720})) {
    return window->HandedOverToRunningInstance() ? 0 : 1;
  }
  window->SetQuitWhenClosed(true);

  {
    MainThread main_thread;
    main_thread.RunOnCurrentThreadWithLoop();
  }
  // Closing the main window ends the process; should the framework's loop end otherwise, a
  // plain loop goes on serving the window until the next quit.
  QApplication::exec();
  window.reset();
  return 0;
}
