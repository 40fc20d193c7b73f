// What the client adds to a frame on the streaming stack: the time of its frame hook (frame
// buffer lock, sink call, unlock) with a sink that copies the frame, for 720 × 1280 frames
// that the player stand-in decodes from a real pod simulator, beside one memcpy of a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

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

// The adapter with its frame hook timed from the player's render thread.
class TimedAdapter final : public lumo_client::IBdyClient {
 public:
  ~TimedAdapter() override { stopPlayer(); }  // no hook may run into a half-destroyed object

  void onFrameReady() override {
    auto start = std::chrono::steady_clock::now();
    IBdyClient::onFrameReady();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    {
      std::lock_guard lock(_mutex);
      _times.push_back(took.count());
    }
    _ready.notify_one();
  }

  // The hook time of the next full-size frame; negative when none came within a second.
  double nextFrameSeconds() {
    std::unique_lock lock(_mutex);
    while (true) {
      if (!_ready.wait_for(lock, std::chrono::seconds(1), [&] { return !_times.empty(); })) {
        return -1;
      }
      double seconds = _times.front();
      _times.pop_front();
      if (frameWidth() == kWidth && frameHeight() == kHeight) return seconds;
    }
  }

 private:
  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<double> _times;
};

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
    if (adapter.nextFrameSeconds() < 0) {
      state.SkipWithError("no frames from the player");
      return;
    }
  }
  double total = 0;
  for (auto _ : state) {
    double seconds = adapter.nextFrameSeconds();
    if (seconds < 0) {
      state.SkipWithError("frames stopped");
      break;
    }
    total += seconds;
    state.SetIterationTime(seconds);
  }
  adapter.stopPlayer();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
  if (memcpySeconds > 0 && state.iterations() > 0) {
    state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / memcpySeconds;
  }
}
BENCHMARK(BM_FrameThroughClient)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
