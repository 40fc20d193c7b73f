#include "commons/utils/debounce_throttle.h"

#include <QHash>
#include <cstdint>

#include "commons/utils/clock.h"

namespace {

// A call waiting on the clock under a key.
struct Waiting {
  std::uint64_t generation = 0;  // of the clock that holds the timer
  Clock::TimerId timer = 0;
};

using Table = QHash<QString, Waiting>;

Table& debounced() {
  static Table table;
  return table;
}

Table& throttled() {
  static Table table;
  return table;
}

bool isLive(const Waiting& waiting) { return waiting.generation == Clock::generation(); }

// Drops the entry of `key`, cancelling its timer when the clock that holds it is still in use
// (a replaced clock's timers never run on the current one).
void drop(Table& table, const QString& key) {
  auto found = table.find(key);
  if (found == table.end()) return;
  if (isLive(found.value())) Clock::instance().cancel(found.value().timer);
  table.erase(found);
}

// Schedules `run` under `key` and records it; `run` forgets the entry before it acts, so the
// action may use the key again.
void arm(Table& table, const QString& key, std::chrono::milliseconds duration,
         std::function<void()> run) {
  Clock& clock = Clock::instance();
  const std::uint64_t generation = Clock::generation();
  auto id = std::make_shared<Clock::TimerId>(0);
  *id = clock.schedule(duration, [&table, key, id, run = std::move(run)] {
    auto found = table.find(key);
    if (found == table.end() || found.value().timer != *id) return;
    table.erase(found);
    if (run) run();
  });
  table.insert(key, {generation, *id});
}

}  // namespace

void Debounce::debounce(const QString& key, std::chrono::milliseconds duration,
                        std::function<void()> action) {
  drop(debounced(), key);
  arm(debounced(), key, duration, std::move(action));
}

void Debounce::cancel(const QString& key) { drop(debounced(), key); }

bool Debounce::isPending(const QString& key) {
  auto found = debounced().constFind(key);
  return found != debounced().constEnd() && isLive(found.value());
}

int Debounce::count() {
  int live = 0;
  for (const Waiting& waiting : debounced()) live += isLive(waiting) ? 1 : 0;
  return live;
}

bool Throttle::throttle(const QString& key, std::chrono::milliseconds duration,
                        std::function<void()> action, std::function<void()> onAfter) {
  if (isThrottled(key)) return false;
  drop(throttled(), key);  // a stale entry of a replaced clock
  arm(throttled(), key, duration, std::move(onAfter));
  if (action) action();
  return true;
}

void Throttle::cancel(const QString& key) { drop(throttled(), key); }

bool Throttle::isThrottled(const QString& key) {
  auto found = throttled().constFind(key);
  return found != throttled().constEnd() && isLive(found.value());
}
