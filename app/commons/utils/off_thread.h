#pragma once

#include <QCoro/QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "thread_handoff/carried.h"

// Runs `work` on the global thread pool and resumes the awaiting coroutine on its own thread
// with the result, or rethrows the work's error there. For pure CPU work (decoding a long list,
// say) that would otherwise keep the window from painting.
//
// The result travels in a slot of its own and is moved out, never copied: a QFuture hands its
// result out by copy, which for ten thousand records would put the copy (and later the freeing
// of the original) on the awaiting thread.
//
// Both ways are Qt's orders, named for the sanitiser: the task carries its own to the pool, and
// the slot is released once filled and acquired once the future has finished.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> offThread(Work work) {
  using Result = std::invoke_result_t<Work&>;
  using Outcome = std::variant<Result, std::exception_ptr>;
  auto slot = std::make_shared<std::optional<Outcome>>();
  auto done = std::make_shared<QPromise<void>>();
  QFuture<void> running = done->future();
  done->start();
  // Shared: the pool keeps its tasks as copyable functions, and the work may not be copyable.
  auto task = std::make_shared<Work>(std::move(work));
  QThreadPool::globalInstance()->start(thread_handoff::Carry([task, slot, done] {
    try {
      slot->emplace(std::in_place_index<0>, (*task)());
    } catch (...) {
      slot->emplace(std::in_place_index<1>, std::current_exception());
    }
    thread_handoff::Release(slot.get());
    done->finish();
  }));
  co_await std::move(running);
  thread_handoff::Acquire(slot.get());
  Outcome& outcome = **slot;
  // The error leaves the slot too: it goes with this waiter, not with the slot's last holder.
  if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
    std::rethrow_exception(std::exchange(*error, nullptr));
  }
  co_return std::move(std::get<Result>(outcome));
}
