#pragma once

#include <QCoroTask>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

#include "database/database_worker.h"

// Hands `job` to the GUI thread's event loop (a queued call); it runs there after the events
// already queued. Every database result and change notice reaches its receiver this way.
void postToGuiThread(std::function<void()> job);

// An awaitable that runs `work(connection)` on the database worker and resumes the awaiting
// coroutine on the GUI thread with its value, or rethrows its error there. The work is
// submitted when the coroutine suspends, so calls reach the worker in the order they are made.
template <typename T, typename Work>
class WorkerCall {
 public:
  WorkerCall(DatabaseWorker& worker, Work work)
      : _worker(worker), _work(std::make_shared<Work>(std::move(work))) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> waiter) {
    auto state = _state;
    _worker.submit(std::move(*_work), [state, waiter](auto outcome) {
      state->value = std::move(outcome.value);
      state->error = std::move(outcome.error);  // none left with the worker
      postToGuiThread([waiter] { waiter.resume(); });
    });
  }

  T await_resume() {
    // The error leaves the outcome: it goes with this waiter, not with the worker's hold.
    if (_state->error) std::rethrow_exception(std::exchange(_state->error, nullptr));
    if constexpr (std::is_same_v<T, std::monostate>) {
      return {};
    } else {
      return std::move(*_state->value);
    }
  }

 private:
  DatabaseWorker& _worker;
  // Shared, so that a copy of this awaitable holds no copy of the work: GCC 12 copies the
  // awaitable of `co_await call`, and the copy left behind would keep what the work captured
  // (thousands of rows, say) until the GUI thread resumes, and free it there.
  std::shared_ptr<Work> _work;
  std::shared_ptr<WorkerOutcome<T>> _state = std::make_shared<WorkerOutcome<T>>();
};

template <typename T, typename Work>
WorkerCall<T, Work> onWorker(DatabaseWorker& worker, Work work) {
  return WorkerCall<T, Work>(worker, std::move(work));
}
