#include "engine/host/error_hook.h"

#include <utility>

namespace engine {

namespace {

ErrorHandler& installedHandler() {
  static ErrorHandler handler;
  return handler;
}

}  // namespace

ErrorHandler SetErrorHandler(ErrorHandler handler) {
  return std::exchange(installedHandler(), std::move(handler));
}

bool ReportError(std::exception_ptr error) {
  // A copy: the handler may replace itself while it runs.
  const ErrorHandler handler = installedHandler();
  if (!handler) return false;
  try {
    handler(std::move(error));
  } catch (...) {
    // Reporting failed; there is nowhere left to report that.
  }
  return true;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (!ReportError(std::current_exception())) throw;
    return false;
  }
}

}  // namespace engine
