#include "commons/detached_task.h"

#include <QString>

#include "commons/log/brix_logs.h"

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

QCoro::Task<void> guarded(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}

}  // namespace

void reportUncaughtError(std::exception_ptr error, std::optional<stacktrace::StackTrace> stack) {
  BrixLogs::log(QStringLiteral("DuVodora report error."), describeError(error),
                stack ? std::move(stack) : stacktrace::StackTrace::current(1));
}

void startDetached(QCoro::Task<void> task) {
  // The guard starts at once; dropping its handle lets it run to its end on its own.
  auto detached = guarded(std::move(task));
  (void)detached;
}
