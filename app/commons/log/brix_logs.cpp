#include "commons/log/brix_logs.h"

#include <mutex>

#include "commons/executable_folder.h"
#include "commons/log/brix_logger.h"

BrixLogs* BrixLogs::_instance = nullptr;

namespace {
std::once_flag instanceOnce;
}

BrixLogs::BrixLogs()
    : _logger(std::make_unique<BrixLogger>(executableFolder() +
                                           QStringLiteral("logs/rendering.log"))) {}

void BrixLogs::error(const QString& message, const std::optional<QString>& error,
                     const std::optional<stacktrace::StackTrace>& stack) {
  log(message, error, stack);
}

void BrixLogs::log(const QString& message, const std::optional<QString>& error,
                   const std::optional<stacktrace::StackTrace>& stack) {
  // The instance lives for the whole process; it is never destroyed, so late entries from
  // static destructors cannot reach a dead writer. flush() before quitting keeps them all.
  std::call_once(instanceOnce, [] { _instance = new BrixLogs(); });
  _instance->_logger->log(message, error, stack);
}

void BrixLogs::flush() {
  if (_instance != nullptr) _instance->_logger->flush();
}
