#include "app/crash_clock.h"

#include <atomic>
#include <climits>
#include <ctime>

namespace crash_clock {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kSpanBefore = kDay;
constexpr std::int64_t kSpanAfter = 400 * kDay;
// Time zones change their offset a few times a year; the span holds far fewer changes.
constexpr int kMaxChanges = 32;
// The table is sampled this often; two changes closer together than this are rare enough to
// be missed.
constexpr std::int64_t kSampleStep = 6 * 3600;

struct Change {
  std::int64_t from;  // UTC seconds
  std::int64_t offset;
};

struct Table {
  Change changes[kMaxChanges];
  int count = 0;
};

Table g_tables[2];
std::atomic<int> g_active{-1};

std::int64_t OffsetOf(std::int64_t utc) {
  const std::time_t at = static_cast<std::time_t>(utc);
  std::tm local{};
  if (localtime_r(&at, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

// The first second in (before, after] whose offset differs from the one at `before`.
std::int64_t FirstChangeAfter(std::int64_t before, std::int64_t after) {
  const std::int64_t offset = OffsetOf(before);
  while (after - before > 1) {
    const std::int64_t middle = before + (after - before) / 2;
    if (OffsetOf(middle) == offset) {
      before = middle;
    } else {
      after = middle;
    }
  }
  return after;
}

}  // namespace

void Refresh() { RefreshAround(static_cast<std::int64_t>(std::time(nullptr))); }

void RefreshAround(std::int64_t around) {
  tzset();
  const int target = g_active.load(std::memory_order_acquire) == 0 ? 1 : 0;
  Table& table = g_tables[target];
  table.count = 0;
  std::int64_t previous = around - kSpanBefore;
  std::int64_t offset = OffsetOf(previous);
  table.changes[table.count++] = {LLONG_MIN, offset};
  for (std::int64_t sample = previous + kSampleStep;
       sample <= around + kSpanAfter && table.count < kMaxChanges; sample += kSampleStep) {
    const std::int64_t now = OffsetOf(sample);
    if (now != offset) {
      table.changes[table.count++] = {FirstChangeAfter(previous, sample), now};
      offset = now;
    }
    previous = sample;
  }
  g_active.store(target, std::memory_order_release);
}

std::int64_t OffsetAt(std::int64_t utc) {
  const int active = g_active.load(std::memory_order_acquire);
  if (active < 0) return 0;
  const Table& table = g_tables[active];
  std::int64_t offset = table.changes[0].offset;
  for (int i = 1; i < table.count && table.changes[i].from <= utc; ++i) {
    offset = table.changes[i].offset;
  }
  return offset;
}

}  // namespace crash_clock
