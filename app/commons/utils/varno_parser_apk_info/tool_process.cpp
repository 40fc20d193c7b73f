#include "commons/utils/varno_parser_apk_info/tool_process.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <stdexcept>

QCoro::Task<ToolRun> runTool(QString program, QStringList arguments, int timeoutMs) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  auto starting = qCoro(process).start(QIODevice::ReadOnly);
  if (!co_await std::move(starting)) {
    throw std::runtime_error("Cannot start " + program.toStdString() + ": " +
                             process.errorString().toStdString());
  }
  auto waiting = qCoro(process).waitForFinished(timeoutMs);
  ToolRun run;
  run.finished = co_await std::move(waiting) && process.exitStatus() == QProcess::NormalExit;
  if (!run.finished && process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(1000);  // reaps the killed child; it ends at once
  }
  run.exitCode = process.exitCode();
  run.standardOutput = process.readAllStandardOutput();
  run.standardError = process.readAllStandardError();
  co_return run;
}
