#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

#include "stack_trace.h"

class QString;

// The text of an error: its what() when it is a std::exception, else "unknown error".
QString describeError(const std::exception_ptr& error);

// Writes an error that nothing caught to the application log: "DuVodora report error." with the
// error's text and the stack (the caller's own when none is given). The guarded zone's handler
// (DuVodora::_reportError), the toolkit's error hook and every detached step end here. A call
// whose session ended (CallOfEndedSession) is no error and is not written.
void reportUncaughtError(std::exception_ptr error,
                         std::optional<stacktrace::StackTrace> stack = std::nullopt);

// Starts an asynchronous step that nobody waits for. A failure of the step is written to the
// application log as an uncaught error (reportUncaughtError).
void startDetached(QCoro::Task<void> task);
// The steps started by startDetached that have not ended, in the whole process: what they use
// must outlive them.
int detachedStepsRunning();
