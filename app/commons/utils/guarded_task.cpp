/*
 * Runs a task inside a wrapper coroutine that catches and logs what it throws.
 */
#include "commons/utils/guarded_task.h"

#include <exception>

#include "commons/log/brix_logs.h"

namespace {

QCoro::Task<> guard(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    BrixLogs::error(QStringLiteral("DuVodora report error."), QString::fromUtf8(error.what()));
  } catch (...) {
    BrixLogs::error(QStringLiteral("DuVodora report error."), QStringLiteral("unknown error"));
  }
}

}  // namespace

// The returned task is dropped; QCoro lets the coroutine run on without it.
void runGuarded(QCoro::Task<> task) { guard(std::move(task)); }
