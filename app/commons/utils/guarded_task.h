#pragma once

#include <qcoro/qcorotask.h>

// Starts a coroutine that nobody awaits (a button's action, a code request). An error that
// escapes it is written to the application log as "DuVodora report error." instead of being
// lost, and never reaches the event loop.
void runGuarded(QCoro::Task<> task);
