#pragma once

#include <functional>
#include <mutex>

class QObject;

namespace engine::detail {

// Runs tasks on the GUI thread (the thread of the QCoreApplication), one after another in the
// order they were posted, from whichever thread posts them. Closing the queue, or destroying
// it, drops the tasks that have not run yet. Engine internals.
class GuiQueue {
 public:
  GuiQueue();
  ~GuiQueue();
  GuiQueue(const GuiQueue&) = delete;
  GuiQueue& operator=(const GuiQueue&) = delete;

  // False (and the task dropped) when the queue is closed or no application exists.
  bool Post(std::function<void()> task) const;
  // Call on the GUI thread.
  void Close();

 private:
  mutable std::mutex _mutex;
  mutable QObject* _context = nullptr;
  bool _closed = false;
};

}  // namespace engine::detail
