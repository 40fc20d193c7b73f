#pragma once

#include <QCoro/QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

// Runs `work` on the global thread pool and resumes the awaiting coroutine on its own thread
// with the result, or rethrows the work's error there. For pure CPU work (decoding a long list,
// say) that would otherwise keep the window from painting.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> offThread(Work work) {
  using Result = std::invoke_result_t<Work&>;
  using Outcome = std::variant<Result, std::exception_ptr>;
  QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
    try {
      return work();
    } catch (...) {
      return std::current_exception();
    }
  });
  Outcome outcome = co_await std::move(running);
  if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
  co_return std::move(std::get<Result>(outcome));
}
