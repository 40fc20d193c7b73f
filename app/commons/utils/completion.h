#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// A one-time result that coroutines can co_await: the overlays hand one out when they open and
// complete it when they close. Copies share the same result. Completing resumes the waiting
// coroutines at once, in the order they started waiting; a second completion is ignored.
template <typename T = std::monostate>
class Completion {
 public:
  Completion() : _state(std::make_shared<State>()) {}

  void complete(T value = T{}) const {
    if (_state->value) return;
    _state->value = std::move(value);
    auto waiters = std::exchange(_state->waiters, {});
    for (auto waiter : waiters) waiter.resume();
  }

  bool isCompleted() const { return _state->value.has_value(); }

  bool await_ready() const noexcept { return _state->value.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) const { _state->waiters.push_back(waiter); }
  T await_resume() const { return *_state->value; }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };
  std::shared_ptr<State> _state;
};
