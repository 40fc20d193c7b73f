#include "commons/detached_task.h"

#include <exception>

#include "commons/log/brix_logs.h"

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    BrixLogs::error(QStringLiteral("DuVodora report error."), QString::fromUtf8(error.what()));
  } catch (...) {
    BrixLogs::error(QStringLiteral("DuVodora report error."), QStringLiteral("unknown error"));
  }
}

}  // namespace

void startDetached(QCoro::Task<void> task) {
  // The guard starts at once; dropping its handle lets it run to its end on its own.
  auto detached = guarded(std::move(task));
  (void)detached;
}
