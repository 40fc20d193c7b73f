#include "commons/utils/varno_parser_apk_info/tool_process.h"

#include <QCoro/QCoroTimer>
#include <QProcess>
#include <QTimer>
#include <stdexcept>

QCoro::Task<ToolRun> runTool(QString program, QStringList arguments, int timeoutMs) {
  QProcess process;
  // One timer ends the wait: at the deadline, or at once when the process ended or could not
  // start.
  QTimer ended;
  ended.setSingleShot(true);
  const auto endNow = [&ended] { ended.start(0); };
  QObject::connect(&process, &QProcess::finished, &ended, endNow);
  QObject::connect(&process, &QProcess::errorOccurred, &ended, endNow);
  ended.start(timeoutMs);
  process.start(program, arguments, QIODevice::ReadOnly);
  co_await &ended;

  if (process.error() == QProcess::FailedToStart) {
    throw std::runtime_error("Cannot start " + program.toStdString() + ": " +
                             process.errorString().toStdString());
  }
  ToolRun run;
  run.finished =
      process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(1000);  // reaps the killed child; it ends at once
  }
  run.exitCode = process.exitCode();
  run.standardOutput = process.readAllStandardOutput();
  run.standardError = process.readAllStandardError();
  co_return run;
}
