#pragma once

#include <QCoro/QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// Runs `work` on the global thread pool and resumes the awaiting coroutine on its own thread
// with the result, or rethrows the work's error there. For pure CPU work (decoding a long list,
// say) that would otherwise keep the window from painting.
//
// The result travels in a slot of its own and is moved out, never copied: a QFuture hands its
// result out by copy, which for ten thousand records would put the copy (and later the freeing
// of the original) on the awaiting thread.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> offThread(Work work) {
  using Result = std::invoke_result_t<Work&>;
  using Outcome = std::variant<Result, std::exception_ptr>;
  auto slot = std::make_shared<std::optional<Outcome>>();
  QFuture<void> running = QtConcurrent::run([work = std::move(work), slot]() mutable {
    try {
      slot->emplace(std::in_place_index<0>, work());
    } catch (...) {
      slot->emplace(std::in_place_index<1>, std::current_exception());
    }
  });
  co_await std::move(running);
  Outcome& outcome = **slot;
  if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
  co_return std::move(std::get<Result>(outcome));
}
