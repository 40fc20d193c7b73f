#pragma once

#include <QApplication>
#include <exception>
#include <functional>

#include "engine/engine_export.h"

namespace engine {

// The toolkit's error hook: every error that escapes an event handler (building, layout,
// painting, input, timers, queued calls) is handed to the handler that the UI application
// installed, instead of ending the process. One handler per process; GUI thread only.
using ErrorHandler = std::function<void(std::exception_ptr error)>;

// Installs the handler (an empty one uninstalls it) and returns the one it replaced.
VEYRA_ENGINE_EXPORT ErrorHandler SetErrorHandler(ErrorHandler handler);

// Hands an error to the installed handler; false when there is none. An error thrown by the
// handler itself is swallowed: the hook must never throw into the event loop.
VEYRA_ENGINE_EXPORT bool ReportError(std::exception_ptr error);

// The application object of a process that hosts the engine: it catches what escapes an event
// handler and reports it through the error hook. Without an installed handler the error goes
// on as it would without the hook.
class VEYRA_ENGINE_EXPORT GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace engine
