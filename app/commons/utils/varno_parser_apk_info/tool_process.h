#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// How one run of an outside tool ended.
struct ToolRun {
  bool finished = false;  // it started and ended by itself in time
  int exitCode = -1;      // when it finished
  QByteArray standardOutput;
  QByteArray standardError;
};

// Runs `program` directly (no shell) with `arguments` and waits, without blocking the event loop,
// until it ends; a run that outlasts `timeoutMs` is killed and reported as not finished. Fails
// with std::runtime_error when the program cannot be started.
QCoro::Task<ToolRun> runTool(QString program, QStringList arguments, int timeoutMs);
