#pragma once

// Calls queued from one thread to another whose order ThreadSanitizer can see.
//
// A call queued to another thread's QObject runs after it was posted: Qt's posted-event queue
// orders the two under a lock of its own, out of the sanitiser's sight. Each posted call carries
// its own order (Carried): the posting thread releases it once the call is built, the receiving
// thread acquires it before the call touches anything, when the call runs or when it is dropped
// unrun (its receiver gone), and the thread that lets go of the call last (the posting one, when
// the call ran first) acquires what the call did. Two posts through one place are two orders: an
// access made after one post and before the next is not ordered by either.

#include <QMetaObject>
#include <QObject>
#include <type_traits>
#include <utility>

#include "thread_handoff/carried.h"

namespace thread_handoff {

// Queues `task` to run on the receiver's thread after the event being handled. False, the task
// dropped, when Qt refuses the call.
template <class Task>
bool PostQueued(QObject* receiver, Task&& task) {
  return QMetaObject::invokeMethod(receiver, Carry(std::forward<Task>(task)), Qt::QueuedConnection);
}

// Runs `task` on the receiver's thread and waits until it has run there; what it wrote is seen
// here once this returns (the last hold on the call is let go of here, after the call). Never
// from the receiver's own thread.
template <class Task>
bool CallBlocking(QObject* receiver, Task&& task) {
  return QMetaObject::invokeMethod(receiver, Carry(std::forward<Task>(task)),
                                   Qt::BlockingQueuedConnection);
}

}  // namespace thread_handoff
