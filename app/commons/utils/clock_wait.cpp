/*
 * Waits on the shared Clock: a timer completes a Completion, and that resumes the coroutine
 * suspended on it.
 */
#include "commons/utils/clock_wait.h"

#include "commons/utils/clock.h"
#include "commons/utils/completion.h"

namespace clock_wait {

QCoro::Task<void> sleepFor(std::chrono::milliseconds delay) {
  const Completion<> due;
  // The lambda's copy shares its state with `due`, so completing it resumes this coroutine.
  Clock::instance().schedule(delay, [due] { due.complete(); });
  co_await due;
}

methods::PollClock pollClock() {
  return methods::PollClock{
      .now = [] { return std::chrono::microseconds(Clock::instance().now()); },
      .wait = [](std::chrono::milliseconds delay) { return sleepFor(delay); },
  };
}

}  // namespace clock_wait
