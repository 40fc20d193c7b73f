#pragma once

#include <functional>

namespace ui_framework {

// Well-known framework thread identifiers.
enum ThreadId : int {
  kThreadUI = 0,          // "MainThread": the GUI thread
  kThreadGlobalMisc = 1,  // "Global Misc Thread"
};

// The registry of framework threads by identifier. A thread registers itself while its event
// loop runs; tasks posted to its identifier then run on it, one after another, in posting order.
class ThreadManager {
 public:
  // Registers the calling thread, which must run a Qt event loop, under the identifier. False
  // when the identifier or the thread is registered already.
  static bool RegisterThread(int id);
  // Unregisters the calling thread; its tasks that have not run yet are dropped.
  static bool UnregisterThread();
  // Posts from any thread; the task runs after everything the posting thread did before the
  // post (an order ThreadSanitizer is told of). Returns false, dropping the task, when no running
  // thread has the identifier.
  static bool PostTask(int id, std::function<void()> task);
  // The identifier of the calling thread, or -1 when it is not a registered framework thread.
  static int CurrentThreadId();
};

}  // namespace ui_framework
