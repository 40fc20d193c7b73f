#pragma once

namespace podsim {

// An eventfd that another thread signals to wake a poll() loop.
class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  int fd() const { return _fd; }
  void signal();
  void drain();

 private:
  int _fd;
};

}  // namespace podsim
