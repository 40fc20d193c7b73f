#pragma once

// Orders between threads that only Qt sees, named for ThreadSanitizer.
//
// Qt is not built with the sanitiser, so what it orders under locks of its own (a call queued to
// another thread runs after it was posted, a thread-pool task after it was started, a future's
// waiter after the future finished) is out of its sight, and every access of the receiving
// thread to what the sending thread wrote would read as a race. The code names each such order
// on an address that stands for that one hand-off alone: the sending thread releases it once
// it has written what it hands over, the receiving thread acquires it before it reads. Only
// that order is named: whatever the two threads share beside it still needs its own lock, and a
// race there is still reported. Without the sanitiser all of it compiles to nothing.

#include <concepts>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VEYRA_HANDOFF_ANNOTATED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEYRA_HANDOFF_ANNOTATED 1
#endif
#endif

#ifdef VEYRA_HANDOFF_ANNOTATED
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace thread_handoff {

// The sending side of one hand-off: what this thread wrote so far is seen by the thread that
// acquires `order` after this. `order` is the address of an object that stands for the hand-off
// (its result slot, say) and that both threads know without reading each other's writes.
inline void Release(const void* order) noexcept {
#ifdef VEYRA_HANDOFF_ANNOTATED
  __tsan_release(const_cast<void*>(order));
#else
  (void)order;
#endif
}

// The receiving side: what the releasing thread wrote before it released `order` is seen here.
inline void Acquire(const void* order) noexcept {
#ifdef VEYRA_HANDOFF_ANNOTATED
  __tsan_acquire(const_cast<void*>(order));
#else
  (void)order;
#endif
}

// A callable whose order travels with it: each copy is its own hand-off, named by its own
// address. A copy or move takes the order of the one it was made from before it reads it, and
// releases its own once made; a call takes it before the task runs and releases it after, so
// that whichever thread lets go of the last copy sees what the call did; the destructor takes
// it before the captures go. Qt builds the copy it keeps (in a queued call's event, a pool
// task's storage) last of all, on the sending thread, and calls or destroys that copy where it
// runs, so the receiving thread finds the order without reading anything the sender wrote.
template <class Task>
class Carried {
 public:
  explicit Carried(Task task) : _task(std::move(task)) { Release(this); }
  Carried(Carried&& other) noexcept(std::is_nothrow_move_constructible_v<Task>)
      : _task((Acquire(&other), std::move(other._task))) {
    Release(this);
  }
  Carried(const Carried& other) requires std::copy_constructible<Task>
      : _task((Acquire(&other), other._task)) {
    Release(this);
  }
  Carried& operator=(const Carried&) = delete;
  Carried& operator=(Carried&&) = delete;
  ~Carried() { Acquire(this); }

  // Callable with what the task takes, and only that (the result type fails otherwise): Qt
  // counts a slot's arguments by trying.
  template <class... Args>
  std::invoke_result_t<Task&, Args...> operator()(Args&&... args) {
    Acquire(this);
    struct Ran {
      const Carried* self;
      ~Ran() { Release(self); }
    } ran{this};
    return _task(std::forward<Args>(args)...);
  }

 private:
  Task _task;
};

// `task` as a callable that carries its order across threads (see Carried); the task itself
// where nothing is named.
template <class Task>
auto Carry(Task&& task) {
#ifdef VEYRA_HANDOFF_ANNOTATED
  return Carried<std::decay_t<Task>>(std::forward<Task>(task));
#else
  return std::decay_t<Task>(std::forward<Task>(task));
#endif
}

}  // namespace thread_handoff
