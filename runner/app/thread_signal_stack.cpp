#include "app/thread_signal_stack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace {

// Enough for the crash-dump writer and the symbolising trace; only touched pages are backed.
constexpr std::size_t kStackSize = 256 * 1024;

std::atomic<bool> g_enabled{false};

// The calling thread's own stack, switched off and freed when the thread ends.
struct ThreadStack {
  void* memory = nullptr;
  ~ThreadStack() {
    if (memory == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory, kStackSize);
  }
};
thread_local ThreadStack t_stack;

struct Start {
  void* (*routine)(void*);
  void* argument;
};

void* StartWithSignalStack(void* raw) {
  const Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  EnsureThreadSignalStack();
  return start.routine(start.argument);
}

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The C library's, or the sanitiser's that stands before it. A sanitiser runtime linked into the
// program itself (clang's ThreadSanitizer) sits beside this definition, not after it, so it is
// found by its own name; a thread started past it would be unknown to it.
CreateThread NextCreateThread() {
  static const auto next = [] {
    void* sanitiser = ::dlsym(RTLD_DEFAULT, "__interceptor_pthread_create");
    return reinterpret_cast<CreateThread>(
        sanitiser != nullptr ? sanitiser : ::dlsym(RTLD_NEXT, "pthread_create"));
  }();
  return next;
}

}  // namespace

void EnableThreadSignalStacks() {
  NextCreateThread();  // looked up now, not by the first thread that starts
  g_enabled = true;
}

void EnsureThreadSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  void* memory = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kStackSize;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, kStackSize);
    return;
  }
  t_stack.memory = memory;
}

extern "C" __attribute__((visibility("default"))) int pthread_create(
    pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
    void* (*routine)(void*), void* __restrict argument) noexcept {
  const CreateThread next = NextCreateThread();
  if (next == nullptr) return EAGAIN;
  if (!g_enabled.load()) return next(thread, attributes, routine, argument);
  auto* start = new (std::nothrow) Start{routine, argument};
  if (start == nullptr) return next(thread, attributes, routine, argument);
  const int result = next(thread, attributes, &StartWithSignalStack, start);
  if (result != 0) delete start;
  return result;
}
