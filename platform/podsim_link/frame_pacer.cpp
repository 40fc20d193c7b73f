#include "frame_pacer.h"

#include <algorithm>

namespace podsim {

namespace {
std::chrono::steady_clock::duration periodOf(int rate) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) /
         rate;
}
}  // namespace

FramePacer::FramePacer(Produce produce) : _produce(std::move(produce)) {}

FramePacer::~FramePacer() { stop(); }

void FramePacer::start() {
  std::lock_guard lock(_mutex);
  if (_thread.joinable()) return;
  _stop = false;
  _thread = std::thread(&FramePacer::run, this);
}

void FramePacer::setRate(int framesPerSecond) {
  {
    std::lock_guard lock(_mutex);
    _rate = std::clamp(framesPerSecond, 1, 60);
    ++_generation;
  }
  _changed.notify_all();
}

void FramePacer::setRunning(bool running) {
  {
    std::lock_guard lock(_mutex);
    _running = running;
    ++_generation;
  }
  _changed.notify_all();
}

void FramePacer::stop() {
  std::thread thread;
  {
    std::lock_guard lock(_mutex);
    _stop = true;
    thread = std::move(_thread);
  }
  _changed.notify_all();
  if (thread.joinable()) thread.join();
}

void FramePacer::run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(_mutex);
  auto next = Clock::now();
  while (!_stop) {
    if (!_running) {
      _changed.wait(lock, [this] { return _stop || _running; });
      next = Clock::now();
      continue;
    }
    unsigned generation = _generation;
    if (_changed.wait_until(lock, next, [&] { return _stop || _generation != generation; })) {
      // A change: a new rate starts its period from now; a pause is seen at the loop's top.
      if (!_stop && _running) next = std::min(next, Clock::now() + periodOf(_rate));
      continue;
    }
    auto period = periodOf(_rate);
    lock.unlock();
    _produce();
    lock.lock();
    // Keep the cadence, but never try to catch up with frames that are already late.
    next = std::max(next + period, Clock::now());
  }
}

}  // namespace podsim
