#include "frame_pacer.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace podsim {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration periodOf(int rate) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate;
}

// The cores this process may run on (its affinity), at least one.
int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct FramePacer::Slot {
  explicit Slot(Produce p) : produce(std::move(p)) {}
  Produce produce;
  int rate = 8;
  bool started = false;
  bool running = false;
  bool busy = false;  // a shared thread is in the producer
  Clock::time_point next;
};

namespace {

// The threads every pacer's producer runs on. Each takes the running slot that is due first,
// calls its producer and schedules its next frame one period on, never catching up with frames
// that are already late. One thread at a time, the timekeeper, waits for the next slot to come
// due; the others sleep until they are needed, so a frame wakes one thread, not all of them,
// and a lone phone's frames keep to one thread. Never destroyed: its threads may outlive the
// statics of the process.
class Pool {
 public:
  static Pool& instance() {
    static Pool* pool = new Pool(std::min(usableCores(), 4));
    return *pool;
  }

  std::mutex mutex;
  std::condition_variable changed;  // a slot changed or was added, or a thread is needed
  std::condition_variable idle;     // a producer call ended
  std::vector<std::shared_ptr<FramePacer::Slot>> slots;

 private:
  explicit Pool(int threads) {
    for (int i = 0; i < threads; ++i) std::thread([this] { work(); }).detach();
  }

  // Under the lock: the running, idle slot that is due first, except `besides`.
  std::shared_ptr<FramePacer::Slot> firstDue(const FramePacer::Slot* besides = nullptr) const {
    std::shared_ptr<FramePacer::Slot> due;
    for (const auto& slot : slots) {
      if (slot.get() != besides && slot->started && slot->running && !slot->busy &&
          (!due || slot->next < due->next)) {
        due = slot;
      }
    }
    return due;
  }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      std::shared_ptr<FramePacer::Slot> due = firstDue();
      if (!due) {
        changed.wait(lock);
        continue;
      }
      if (due->next > Clock::now()) {
        if (_keeping) {
          // The timekeeper wakes for it; one waiting for a later slot is told to look again
          // (once: the others now find the time kept for this slot).
          if (due->next < _keepingUntil) {
            _keepingUntil = due->next;
            changed.notify_all();
          }
          changed.wait(lock);
          continue;
        }
        _keeping = true;
        _keepingUntil = due->next;
        changed.wait_until(lock, due->next);
        _keeping = false;
        continue;
      }
      due->busy = true;
      // While this thread produces, another one keeps the time for the other slots.
      if (!_keeping && firstDue(due.get())) changed.notify_one();
      lock.unlock();
      due->produce();
      lock.lock();
      due->busy = false;
      due->next = std::max(due->next + periodOf(due->rate), Clock::now());
      idle.notify_all();
    }
  }

  bool _keeping = false;  // a thread waits for the next slot to come due
  Clock::time_point _keepingUntil;
};

}  // namespace

FramePacer::FramePacer(Produce produce) : _slot(std::make_shared<Slot>(std::move(produce))) {
  Pool& pool = Pool::instance();
  std::lock_guard lock(pool.mutex);
  pool.slots.push_back(_slot);
}

FramePacer::~FramePacer() {
  stop();
  Pool& pool = Pool::instance();
  std::lock_guard lock(pool.mutex);
  std::erase(pool.slots, _slot);
}

void FramePacer::start() {
  Pool& pool = Pool::instance();
  {
    std::lock_guard lock(pool.mutex);
    if (_slot->started) return;
    _slot->started = true;
    _slot->next = Clock::now();
  }
  pool.changed.notify_all();
}

void FramePacer::setRate(int framesPerSecond) {
  Pool& pool = Pool::instance();
  {
    std::lock_guard lock(pool.mutex);
    _slot->rate = std::clamp(framesPerSecond, 1, 60);
    // A new rate starts its period from now.
    _slot->next = std::min(_slot->next, Clock::now() + periodOf(_slot->rate));
  }
  pool.changed.notify_all();
}

void FramePacer::setRunning(bool running) {
  Pool& pool = Pool::instance();
  {
    std::lock_guard lock(pool.mutex);
    if (running && !_slot->running) _slot->next = Clock::now();
    _slot->running = running;
  }
  pool.changed.notify_all();
}

void FramePacer::stop() {
  Pool& pool = Pool::instance();
  std::unique_lock lock(pool.mutex);
  _slot->started = false;
  pool.idle.wait(lock, [this] { return !_slot->busy; });
}

}  // namespace podsim
