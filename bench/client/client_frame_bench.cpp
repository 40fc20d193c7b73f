// What the client adds to a frame on the streaming stack: the time of its frame hook (frame
// buffer lock, sink call, unlock) with a sink that copies the frame, for 720 × 1280 frames
// that the player stand-in decodes from a real pod simulator, beside one memcpy of a frame.
//
// The baseline (x_memcpy) is one memcpy of the same freshly decoded frame into a buffer of its
// own, made on the render thread beside each hook, before it and after it by turns, so that
// both copy a frame in the same state of the caches. x_memcpy_hot keeps the older figure: the
// hook beside BM_MemcpyFrame, a memcpy between two buffers that stay in the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "bench_smoke.h"
#include "ibdy_client.h"
#include "podsim_process.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;

double memcpySeconds = 0;  // per frame, from the baseline run before the client's

class CopyingSink final : public BrixExternalSink {
 public:
  void onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) override {
    _frame.resize(static_cast<std::size_t>(width) * height * 4);
    std::memcpy(_frame.data(), pixels, _frame.size());
    benchmark::DoNotOptimize(_frame.data());
  }
  void onClipboardText(const char*) override {}
  void onEvent(const std::int32_t*) override {}
  void onRotation(std::int32_t) override {}
  void onReserved() override {}

 private:
  std::vector<std::uint8_t> _frame;
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The adapter with its frame hook timed from the player's render thread.
class TimedAdapter final : public lumo_client::IBdyClient {
 public:
  ~TimedAdapter() override { stopPlayer(); }  // no hook may run into a half-destroyed object

  void onFrameReady() override {
    // Whichever reads the decoded pixels first finds them colder: the baseline goes first on
    // every other frame.
    const bool baselineFirst = (++_frames % 2) == 0;
    double copy = baselineFirst ? Baseline() : -1;
    auto start = std::chrono::steady_clock::now();
    IBdyClient::onFrameReady();
    const double took = Since(start);
    if (!baselineFirst) copy = Baseline();
    {
      std::lock_guard lock(_mutex);
      if (copy >= 0) _times.push_back({took, copy});
    }
    _ready.notify_one();
  }

  struct Times {
    double hook = -1;    // negative when no full-size frame came within a second
    double memcpy = -1;  // one memcpy of the same frame
  };
  // The times of the next full-size frame.
  Times nextFrame() {
    std::unique_lock lock(_mutex);
    if (!_ready.wait_for(lock, std::chrono::seconds(1), [&] { return !_times.empty(); })) return {};
    const Times times = _times.front();
    _times.pop_front();
    return times;
  }

 private:
  // One memcpy of the decoded frame into a buffer of its own; negative for other sizes.
  double Baseline() {
    double copy = -1;
    lockFrameBuffer();
    if (frameBuffer() != nullptr && frameWidth() == kWidth && frameHeight() == kHeight) {
      auto start = std::chrono::steady_clock::now();
      std::memcpy(_scratch.data(), frameBuffer(), kFrameBytes);
      benchmark::DoNotOptimize(_scratch.data());
      benchmark::ClobberMemory();
      copy = Since(start);
    }
    unlockFrameBuffer();
    return copy;
  }

  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<Times> _times;
  std::vector<std::uint8_t> _scratch = std::vector<std::uint8_t>(kFrameBytes);
  unsigned _frames = 0;
};

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint8_t> source(kFrameBytes, 0x5a), target(kFrameBytes);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  memcpySeconds = took.count() / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameThroughClient(benchmark::State& state) {
  vendor_test::PodsimProcess podsim({{"p1", "secret-1", "Phone One"}});
  CopyingSink sink;
  TimedAdapter adapter;
  adapter.setSink(&sink);
  std::string port = std::to_string(podsim.port());
  adapter.connect("secret-1", "127.0.0.1", port.c_str(), "p1", kWidth, kHeight, 2048000, 60);
  for (int warmUp = 0; warmUp < 5; ++warmUp) {
    if (adapter.nextFrame().hook < 0) {
      state.SkipWithError("no frames from the player");
      return;
    }
  }
  double total = 0;
  std::vector<double> hooks, copies;
  for (auto _ : state) {
    const TimedAdapter::Times times = adapter.nextFrame();
    if (times.hook < 0) {
      state.SkipWithError("frames stopped");
      break;
    }
    total += times.hook;
    hooks.push_back(times.hook);
    copies.push_back(times.memcpy);
    state.SetIterationTime(times.hook);
  }
  adapter.stopPlayer();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
  if (hooks.empty()) return;
  // Medians: a loaded machine preempts and evicts now and then, which a mean would carry.
  const double hook = Median(hooks);
  const double copy = Median(copies);
  state.counters["hook_us"] = hook * 1e6;
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["x_memcpy"] = hook / copy;
  if (memcpySeconds > 0) {
    state.counters["memcpy_hot_us"] = memcpySeconds * 1e6;
    state.counters["x_memcpy_hot"] = total / static_cast<double>(hooks.size()) / memcpySeconds;
  }
}
BENCHMARK(BM_FrameThroughClient)
    ->UseManualTime()
    ->Apply(bench_support::iterations<300>)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
