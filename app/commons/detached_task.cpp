#include "commons/detached_task.h"

#include <QScopeGuard>
#include <QString>
#include <atomic>

#include "commons/log/brix_logs.h"
#include "commons/network/http/call_session.h"

QString describeError(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return QString::fromUtf8(failure.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

namespace {

// The detached steps started and not yet ended.
std::atomic<int> running{0};

QCoro::Task<void> guarded(QCoro::Task<void> task) {
  // Counted from its start (startDetached) until here, however it ends.
  const auto ended = qScopeGuard([] { --running; });
  try {
    co_await std::move(task);
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}

}  // namespace

void reportUncaughtError(std::exception_ptr error, std::optional<stacktrace::StackTrace> stack) {
  // A step whose session ended while it ran ends with it: nothing failed.
  if (isCallOfEndedSession(error)) return;
  BrixLogs::log(QStringLiteral("DuVodora report error."), describeError(error),
                stack ? std::move(stack) : stacktrace::StackTrace::current(1));
}

void startDetached(QCoro::Task<void> task) {
  ++running;
  // The guard starts at once; dropping its handle lets it run to its end on its own.
  auto detached = guarded(std::move(task));
  (void)detached;
}

int detachedStepsRunning() { return running.load(); }
