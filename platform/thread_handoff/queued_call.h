#pragma once

// Queued calls from one thread to another whose order ThreadSanitizer can see.
//
// A call queued to another thread's QObject runs after it was posted: Qt's posted-event queue
// orders the two under a lock of its own. Qt is not built with the sanitiser, so that order is
// out of its sight, and every access of the call to what the posting thread wrote (the call's
// own captures first of all) would read as a race. A hand-off point names the order: the posting
// thread releases it once the call is built, the receiving thread acquires it before the call
// touches anything, when the call runs or when it is dropped unrun (its receiver gone). Only
// that order is named: whatever the two threads share beside the call still needs its own lock,
// and a race there is still reported. Without the sanitiser all of it compiles to nothing.

#include <QMetaObject>
#include <QObject>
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

// One place that hands calls over. A static object: a call names it by its address without
// reading anything the posting thread wrote. Its two bytes name the two orders a queued call
// has: the posting before the call, and the call before the last hold on it goes, which may be
// the posting thread's own (Qt lets go of the call there when the call ran first).
struct Point {
  char posted = 0;
  char ran = 0;
};

namespace detail {

inline void Release(char* order) noexcept {
#ifdef VEYRA_HANDOFF_ANNOTATED
  __tsan_release(order);
#else
  (void)order;
#endif
}

inline void Acquire(char* order) noexcept {
#ifdef VEYRA_HANDOFF_ANNOTATED
  __tsan_acquire(order);
#else
  (void)order;
#endif
}

// Nonzero on a thread while it posts, and the copy of the call it made last: the other copies
// it makes and drops on the way are its own, not the receiving thread's.
inline thread_local int t_posting = 0;
inline thread_local const void* t_posted = nullptr;

template <Point& point, class Task>
class Handed {
 public:
  explicit Handed(Task task) : _task(std::move(task)) {}
  // Qt moves the call into its queued event last of all before it posts the event, so every
  // write of the posting thread to the event comes before this release.
  Handed(Handed&& other) noexcept(std::is_nothrow_move_constructible_v<Task>)
      : _task(std::move(other._task)) {
    t_posted = this;
    Release(&point.posted);
  }
  Handed(const Handed&) = delete;
  Handed& operator=(const Handed&) = delete;
  Handed& operator=(Handed&&) = delete;
  ~Handed() {
    if (t_posting == 0) {
      // On the receiving thread: after the call, or dropped unrun with its receiver.
      Acquire(&point.posted);
    } else if (this == t_posted) {
      // The posted call, let go of by the posting thread after it ran.
      Acquire(&point.ran);
    }
  }

  void operator()() {
    Acquire(&point.posted);
    struct Ran {
      ~Ran() { Release(&point.ran); }
    } ran;
    _task();
  }

 private:
  Task _task;
};

}  // namespace detail

// Queues `task` to run on the receiver's thread after the event being handled, with the hand-off
// named by `point`. False, the task dropped, when Qt refuses the call.
template <Point& point, class Task>
bool PostQueued(QObject* receiver, Task&& task) {
#ifdef VEYRA_HANDOFF_ANNOTATED
  ++detail::t_posting;
  const bool posted = QMetaObject::invokeMethod(
      receiver, detail::Handed<point, std::decay_t<Task>>(std::forward<Task>(task)),
      Qt::QueuedConnection);
  if (--detail::t_posting == 0) detail::t_posted = nullptr;
  return posted;
#else
  return QMetaObject::invokeMethod(receiver, std::decay_t<Task>(std::forward<Task>(task)),
                                   Qt::QueuedConnection);
#endif
}

}  // namespace thread_handoff
