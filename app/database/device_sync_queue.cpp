#include "database/device_sync_queue.h"

#include "database/worker_call.h"

QCoro::Task<void> DeviceSyncQueue::run(DeviceSyncRequest request) {
  const std::shared_ptr<State> state = _state;  // `this` may be gone when the sync resumes
  std::shared_ptr<Turn> turn;
  if (state->running) {
    for (const auto& waiting : state->waiting) {
      if (waiting->request == request) {
        const Completion<std::exception_ptr> done = waiting->done;
        const std::exception_ptr error = co_await done;
        if (error) std::rethrow_exception(error);
        co_return;
      }
    }
    turn = std::make_shared<Turn>(Turn{request, {}, {}});
    state->waiting.push_back(turn);
    const Completion<> start = turn->start;
    co_await start;
  } else {
    state->running = true;
  }

  std::exception_ptr error;
  try {
    auto sync = state->sync(request);
    co_await std::move(sync);
  } catch (...) {
    error = std::current_exception();
  }
  if (turn) {
    // Those who joined resume from the event loop, after this sync has handed on its turn.
    const Completion<std::exception_ptr> done = turn->done;
    postToGuiThread([done, error] { done.complete(error); });
  }
  next(*state);
  if (error) std::rethrow_exception(error);
}

void DeviceSyncQueue::next(State& state) {
  if (state.waiting.empty()) {
    state.running = false;
    return;
  }
  const std::shared_ptr<Turn> turn = state.waiting.front();
  state.waiting.pop_front();
  // The next sync starts from the event loop, not inside the one that has just ended.
  const Completion<> start = turn->start;
  postToGuiThread([start] { start.complete(); });
}
