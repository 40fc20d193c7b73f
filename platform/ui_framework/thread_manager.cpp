#include "ui_framework/thread_manager.h"

#include <QObject>
#include <QThread>
#include <map>
#include <mutex>

#include "thread_handoff/queued_call.h"

namespace ui_framework {

namespace {

struct Registered {
  QThread* thread;
  QObject* receiver;  // lives on the thread; its queued calls run there
};

std::mutex g_mutex;
std::map<int, Registered> g_threads;

}  // namespace

bool ThreadManager::RegisterThread(int id) {
  QThread* current = QThread::currentThread();
  std::lock_guard lock(g_mutex);
  if (g_threads.count(id) != 0) return false;
  for (const auto& [other, registered] : g_threads) {
    if (registered.thread == current) return false;
  }
  g_threads[id] = Registered{current, new QObject};
  return true;
}

bool ThreadManager::UnregisterThread() {
  QThread* current = QThread::currentThread();
  QObject* receiver = nullptr;
  {
    std::lock_guard lock(g_mutex);
    for (auto it = g_threads.begin(); it != g_threads.end(); ++it) {
      if (it->second.thread == current) {
        receiver = it->second.receiver;
        g_threads.erase(it);
        break;
      }
    }
  }
  // Deleting the receiver drops its pending tasks; their captures may post again, so this is
  // done without the lock.
  delete receiver;
  return receiver != nullptr;
}

bool ThreadManager::PostTask(int id, std::function<void()> task) {
  std::lock_guard lock(g_mutex);
  const auto found = g_threads.find(id);
  if (found == g_threads.end()) return false;
  // Under the lock: the receiver cannot be deleted while the task is queued to it.
  return thread_handoff::PostQueued(found->second.receiver, std::move(task));
}

int ThreadManager::CurrentThreadId() {
  QThread* current = QThread::currentThread();
  std::lock_guard lock(g_mutex);
  for (const auto& [id, registered] : g_threads) {
    if (registered.thread == current) return id;
  }
  return -1;
}

}  // namespace ui_framework
