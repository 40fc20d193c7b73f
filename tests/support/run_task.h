#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace test_support {

// Runs a task to its end on the current thread's event loop and returns its result, or
// rethrows its error. (QCoro::waitFor alone never returns when the task throws.)
template <typename T>
T runTask(QCoro::Task<T> task) {
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    auto wrapper = [&]() -> QCoro::Task<void> {
      try {
        co_await std::move(task);
      } catch (...) {
        error = std::current_exception();
      }
    };
    QCoro::waitFor(wrapper());
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    auto wrapper = [&]() -> QCoro::Task<void> {
      try {
        result.emplace(co_await std::move(task));
      } catch (...) {
        error = std::current_exception();
      }
    };
    QCoro::waitFor(wrapper());
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace test_support
