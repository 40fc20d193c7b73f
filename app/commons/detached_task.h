#pragma once

#include <QCoro/QCoroTask>

// Starts an asynchronous step that nobody waits for. A failure of the step is written to the
// application log as an uncaught error ("DuVodora report error."), as the guarded zone does.
void startDetached(QCoro::Task<void> task);
