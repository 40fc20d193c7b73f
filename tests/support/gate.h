#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace test_support {

// Holds the threads that wait at it (a service's answers, say) until the test releases it, and
// counts those that came to wait.
class Gate {
 public:
  void wait() {
    ++_arrived;
    std::unique_lock lock(_mutex);
    _opened.wait(lock, [this] { return _open; });
  }
  void release() {
    {
      std::lock_guard lock(_mutex);
      _open = true;
    }
    _opened.notify_all();
  }
  int arrived() const { return _arrived.load(); }

 private:
  std::mutex _mutex;
  std::condition_variable _opened;
  bool _open = false;
  std::atomic<int> _arrived{0};
};

}  // namespace test_support
