#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace podsim {

// Calls a frame producer at a steady rate while it is running. Pausing or a rate change takes
// effect at once: a pacer never waits past a change. The producers of every pacer in the
// process share a few threads (no more than the cores this process may use, at most four), so
// a hundred phones cost no hundred threads; one pacer's producer never runs twice at once.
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
  // The producer is not called after this returns (a call in progress is waited for). Never
  // call it from the producer.
  void stop();

  struct Slot;

 private:
  std::shared_ptr<Slot> _slot;
};

}  // namespace podsim
