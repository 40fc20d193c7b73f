#pragma once

#include <QCoro/QCoroTask>
#include <chrono>

#include "commons/methods.h"

// Waiting on the process's clock (commons/utils/clock), so that waits in screens and notifiers
// follow a test's hand-advanced clock like the overlays do.
namespace clock_wait {

// Resumes after `delay` on the process's clock.
QCoro::Task<void> sleepFor(std::chrono::milliseconds delay);

// The poll clock of methods::ensurePageControllerReady over the process's clock.
methods::PollClock pollClock();

}  // namespace clock_wait
