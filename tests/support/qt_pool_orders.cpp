// The orders of Qt's own image workers, named for ThreadSanitizer (linked into the test programs
// of a ThreadSanitizer build only).
//
// Qt Gui splits a large picture's conversion, scaling or drawing into parts that run on the
// global thread pool while the calling thread waits on a semaphore. Qt is not built with the
// sanitiser and orders all of that out of its sight, while the memory calls Qt Gui makes are in
// it (so that Qt copying our memory outside our lock is reported): its workers' copies and
// frees would read as races with the calling thread. The program defines the three functions
// Qt Gui calls for that, ahead of Qt Core's in the lookup order, and hands each on to Qt Core's
// own with its order named: a task runs after it was started, and a thread that acquired a
// semaphore comes after the releases it waited for. Nothing of our own code is left out: a
// worker reading our memory is ordered only after what the starting thread did before it.

#include <dlfcn.h>

#include <QSemaphore>
#include <QThreadPool>
#include <functional>
#include <utility>

#include "thread_handoff/carried.h"

namespace {

// Qt Core's own definition of `symbol`: the next one after this program's.
template <class Function>
Function QtCoreDefinition(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
  using Start = void (*)(QThreadPool*, std::function<void()>, int);
  static const auto start = QtCoreDefinition<Start>("_ZN11QThreadPool5startESt8functionIFvvEEi");
  start(this, std::function<void()>(thread_handoff::Carry(std::move(functionToRun))), priority);
}

void QSemaphore::release(int n) {
  using Release = void (*)(QSemaphore*, int);
  static const auto release = QtCoreDefinition<Release>("_ZN10QSemaphore7releaseEi");
  thread_handoff::Release(this);
  release(this, n);
}

void QSemaphore::acquire(int n) {
  using Acquire = void (*)(QSemaphore*, int);
  static const auto acquire = QtCoreDefinition<Acquire>("_ZN10QSemaphore7acquireEi");
  acquire(this, n);
  thread_handoff::Acquire(this);
}
