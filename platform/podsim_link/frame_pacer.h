#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace podsim {

// A thread that calls a frame producer at a steady rate while it is running. Pausing or a
// rate change takes effect at once: the thread never sleeps past a change.
class FramePacer {
 public:
  using Produce = std::function<void()>;

  explicit FramePacer(Produce produce);
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  void start();
  // Frames per second, clamped to 1..60.
  void setRate(int framesPerSecond);
  void setRunning(bool running);
  // Joins the thread; the producer is not called after this returns.
  void stop();

 private:
  void run();

  Produce _produce;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::thread _thread;
  int _rate = 8;
  bool _running = false;
  bool _stop = false;
  unsigned _generation = 0;
};

}  // namespace podsim
