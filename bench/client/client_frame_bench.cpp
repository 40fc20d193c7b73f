// What a 720 × 1280 frame that the player stand-in decodes from a real pod simulator costs on
// its way to the control window, and what of that the client layer itself adds:
//   FrameToControlWindow           the path as shipped: the client's frame hook into the runner's
//                                  session in control mode, which keeps the frame for the control
//                                  window (CDialogLumoForm), and the paint of the window's
//                                  picture area that shows it, scaled to the window's default
//                                  size (an offscreen image as the paint device, as the backing
//                                  store would be); x_memcpy is the whole path ÷ one memcpy.
//   ClientOverhead                 the client layer alone: the frame hook (frame buffer lock, sink
//                                  call, unlock) with a sink of this benchmark's that takes the
//                                  frame and copies nothing, so the hook's time is the client's
//                                  own. client_overhead_us is the median hook less the median of
//                                  an empty interval timed the same way beside it on the render
//                                  thread (clock_us, the clock's own share of any timed interval);
//                                  client_overhead_p10_us and _p90_us give the spread of the hooks
//                                  less that share. client_overhead_below_resolution is 1 when the
//                                  overhead does not stand out of the empty intervals' own spread
//                                  (clock_spread_us, their p90 − p10): the figure is then noise.
//                                  client_overhead_x_memcpy is the overhead ÷ the frame's memcpy.
//
// The baseline (memcpy_us) is one memcpy of the same freshly decoded frame into a buffer of its
// own, made on the render thread beside each hook, before it on every other frame and after it
// on the others, so that both read a frame in the same state of the caches. The shipped path's
// figures compare frame by frame: each ratio is the median over the frames of that frame's figure
// ÷ its own memcpy, so a few slow frames cannot move it, and the same median is given for each
// order of the pair (..._baseline_first, ..._baseline_after), so an order effect shows as a gap
// between the two. memcpy_hot_us is a memcpy between two buffers that stay in the cache (the line
// BM_MemcpyFrame): the floor, which x_memcpy_hot measures the median frame against.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_smoke.h"
#include "control/dialog_lumo_form.h"
#include "control/picture_area.h"
#include "ibdy_client.h"
#include "memcpy_floor.h"
#include "podsim_process.h"
#include "sessions/brix_item.h"
#include "sessions/session_host.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
// Bounds a hang only: a loaded machine may keep a frame back for a long while.
constexpr auto kFrameWait = std::chrono::seconds(30);

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The value below which the fraction `q` of the values lie.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(q * (values.size() - 1) + 0.5);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// The median: a loaded machine preempts and evicts now and then, which a mean would carry.
double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

// One memcpy of a frame between two buffers in the cache, the median of many.
double HotMemcpySeconds() {
  std::vector<std::uint8_t> source(kFrameBytes, 0x5a), target(kFrameBytes);
  std::vector<double> times;
  for (int i = 0; i < 200; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    times.push_back(Since(start));
  }
  return Median(std::move(times));
}

QApplication& Application() {
  static int argc = 1;
  static char name[] = "client_frame_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The sink of the client-overhead figure: it takes the frame and copies nothing, so the hook's
// time is the client's own.
class TakingSink final : public BrixExternalSink {
 public:
  void onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) override {
    benchmark::DoNotOptimize(pixels);
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(height);
  }
  void onClipboardText(const char*) override {}
  void onEvent(const std::int32_t*) override {}
  void onRotation(std::int32_t) override {}
  void onReserved() override {}
};

// A session host without previews: the session only hands frames to its control window.
class BenchHost final : public SessionHost {
 public:
  engine::TextureRegistrar* texture_registrar() const override { return nullptr; }
  bool sync_mode() const override { return false; }
  bool landscape_mode() const override { return false; }
  std::int32_t initial_canvas_width() const override { return 0; }
  std::int32_t initial_canvas_height() const override { return 0; }
  void NotifyConnectionState(const std::string&, const std::string&, const std::string&,
                             std::int32_t, std::int64_t) override {}
  void NotifyControllerVisible(const std::string&, bool) override {}
};

// The adapter with its frame hook timed from the player's render thread.
class TimedAdapter final : public lumo_client::IBdyClient {
 public:
  ~TimedAdapter() override { stopPlayer(); }  // no hook may run into a half-destroyed object

  void onFrameReady() override {
    // Whichever reads the decoded pixels first finds them colder: the baseline goes first on
    // every other frame.
    const bool baselineFirst = (++_frames % 2) == 0;
    double copy = baselineFirst ? Baseline() : -1;
    // An empty interval timed as the hook is: the clock's own share of the hook's time.
    auto start = std::chrono::steady_clock::now();
    const double clock = Since(start);
    start = std::chrono::steady_clock::now();
    IBdyClient::onFrameReady();
    const double took = Since(start);
    if (!baselineFirst) copy = Baseline();
    {
      std::lock_guard lock(_mutex);
      if (copy >= 0) _times.push_back({took, copy, clock, baselineFirst});
    }
    _ready.notify_one();
  }

  struct Times {
    double hook = -1;    // negative when no full-size frame came in time
    double memcpy = -1;  // one memcpy of the same frame
    double clock = -1;   // an empty interval timed beside the hook
    bool baselineFirst = false;
  };
  // The times of the next full-size frame.
  Times nextFrame() {
    std::unique_lock lock(_mutex);
    if (!_ready.wait_for(lock, kFrameWait, [&] { return !_times.empty(); })) return {};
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

// One frame's time in the hook and in the paint, its own memcpy, the empty interval timed beside
// the hook, and which of the hook and the memcpy went first.
struct FrameCost {
  double hook = 0;
  double paint = 0;
  double memcpy = 0;
  double clock = 0;
  bool baselineFirst = false;
};

// The median over the frames of part(frame) ÷ the frame's memcpy: over all frames, and over
// the frames of each order alone.
struct Ratios {
  double all = 0;
  double baselineFirst = 0;
  double baselineAfter = 0;
};
Ratios MedianRatios(const std::vector<FrameCost>& frames,
                    const std::function<double(const FrameCost&)>& part) {
  std::vector<double> all, first, after;
  for (const FrameCost& frame : frames) {
    if (frame.memcpy <= 0) continue;
    const double ratio = part(frame) / frame.memcpy;
    all.push_back(ratio);
    (frame.baselineFirst ? first : after).push_back(ratio);
  }
  return {Median(std::move(all)), Median(std::move(first)), Median(std::move(after))};
}

double QuantileOf(const std::vector<FrameCost>& frames,
                  const std::function<double(const FrameCost&)>& part, double q) {
  std::vector<double> values;
  for (const FrameCost& frame : frames) values.push_back(part(frame));
  return Quantile(std::move(values), q);
}

double MedianOf(const std::vector<FrameCost>& frames,
                const std::function<double(const FrameCost&)>& part) {
  return QuantileOf(frames, part, 0.5);
}

// The counters of the shipped path: the medians of each part and the per-frame ratios of the
// whole.
void ReportControlWindow(benchmark::State& state, const std::vector<FrameCost>& costs,
                         double hotMemcpy) {
  state.SetBytesProcessed(static_cast<std::int64_t>(costs.size() * kFrameBytes));
  if (costs.empty()) return;
  const auto hook = [](const FrameCost& f) { return f.hook; };
  const auto paint = [](const FrameCost& f) { return f.paint; };
  const auto whole = [](const FrameCost& f) { return f.hook + f.paint; };
  state.counters["memcpy_us"] = MedianOf(costs, [](const FrameCost& f) { return f.memcpy; }) * 1e6;
  state.counters["memcpy_hot_us"] = hotMemcpy * 1e6;
  state.counters["hook_us"] = MedianOf(costs, hook) * 1e6;
  state.counters["paint_us"] = MedianOf(costs, paint) * 1e6;
  state.counters["hook_x_memcpy"] = MedianRatios(costs, hook).all;
  state.counters["paint_x_memcpy"] = MedianRatios(costs, paint).all;
  const Ratios ratios = MedianRatios(costs, whole);
  state.counters["x_memcpy"] = ratios.all;
  state.counters["x_memcpy_baseline_first"] = ratios.baselineFirst;
  state.counters["x_memcpy_baseline_after"] = ratios.baselineAfter;
  state.counters["x_memcpy_hot"] = MedianOf(costs, whole) / hotMemcpy;
}

// The counters of the client layer alone: the hook's time less the clock's own share, and
// whether that stands out of the clock's spread.
void ReportClientOverhead(benchmark::State& state, const std::vector<FrameCost>& costs,
                          double hotMemcpy) {
  if (costs.empty()) return;
  const auto hook = [](const FrameCost& f) { return f.hook; };
  const auto clock = [](const FrameCost& f) { return f.clock; };
  const double clockMedian = MedianOf(costs, clock);
  const double clockSpread = QuantileOf(costs, clock, 0.9) - QuantileOf(costs, clock, 0.1);
  const double overhead = MedianOf(costs, hook) - clockMedian;
  const double memcpy = MedianOf(costs, [](const FrameCost& f) { return f.memcpy; });
  state.counters["memcpy_us"] = memcpy * 1e6;
  state.counters["memcpy_hot_us"] = hotMemcpy * 1e6;
  state.counters["hook_us"] = MedianOf(costs, hook) * 1e6;
  state.counters["clock_us"] = clockMedian * 1e6;
  state.counters["clock_spread_us"] = clockSpread * 1e6;
  state.counters["client_overhead_us"] = overhead * 1e6;
  state.counters["client_overhead_p10_us"] = (QuantileOf(costs, hook, 0.1) - clockMedian) * 1e6;
  state.counters["client_overhead_p90_us"] = (QuantileOf(costs, hook, 0.9) - clockMedian) * 1e6;
  state.counters["client_overhead_below_resolution"] = overhead <= clockSpread ? 1 : 0;
  state.counters["client_overhead_x_memcpy"] = memcpy > 0 ? overhead / memcpy : 0;
}

// Connects the adapter to the simulated phone and lets five frames through, each followed by
// `afterFrame`; false (the benchmark skipped) when no frames come.
bool ConnectAndWarmUp(TimedAdapter& adapter, const vendor_test::PodsimProcess& podsim,
                      benchmark::State& state, const std::function<void()>& afterFrame) {
  const std::string port = std::to_string(podsim.port());
  adapter.connect("secret-1", "127.0.0.1", port.c_str(), "p1", kWidth, kHeight, 2048000, 60);
  for (int warmUp = 0; warmUp < 5; ++warmUp) {
    if (adapter.nextFrame().hook < 0) {
      state.SkipWithError("no frames from the player");
      return false;
    }
    afterFrame();
  }
  return true;
}

// The shipped path first, then the client layer alone, then the floor.
void BM_FrameToControlWindow(benchmark::State& state) {
  QApplication& app = Application();
  const double hotMemcpy = HotMemcpySeconds();
  vendor_test::PodsimProcess podsim({{"p1", "secret-1", "Phone One"}});

  BenchHost host;
  PodRecord record;
  record.subSupplierCode = "baiduyun";
  record.id = "dev-1";
  record.podId = "p1";
  record.name = "Phone One";
  auto session = std::make_shared<brix_item>(host, record);
  // The window at its default size, not shown: the paint below is the only one.
  auto window = std::make_unique<CDialogLumoForm>(nullptr, host);
  window->SetInitialSize(CDialogLumoForm::kDefaultWidth, CDialogLumoForm::kDefaultHeight);
  window->Create();
  window->BindSession(session.get());
  session->SetPreviewMode(false);
  session->LinkController(window.get());
  QImage canvas(window->picture_size(), QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) {
    state.SkipWithError("the control window has no picture area");
    return;
  }

  TimedAdapter adapter;
  adapter.setSink(session.get());

  // The window's repaint request for the frame just kept reaches it, then the picture area
  // paints what the window holds.
  auto paintFrame = [&] {
    app.processEvents();
    const auto start = std::chrono::steady_clock::now();
    window->picture_area()->render(&canvas);
    return Since(start);
  };
  if (!ConnectAndWarmUp(adapter, podsim, state, paintFrame)) return;
  std::vector<FrameCost> costs;
  for (auto _ : state) {
    const TimedAdapter::Times times = adapter.nextFrame();
    if (times.hook < 0) {
      state.SkipWithError("frames stopped");
      break;
    }
    const double paint = paintFrame();
    costs.push_back({times.hook, paint, times.memcpy, times.clock, times.baselineFirst});
    state.SetIterationTime(times.hook + paint);
  }
  adapter.stopPlayer();
  session->UnlinkController();
  window->Destroy();
  window.reset();
  app.processEvents();
  ReportControlWindow(state, costs, hotMemcpy);
}
BENCHMARK(BM_FrameToControlWindow)
    ->UseManualTime()
    ->Apply(bench_support::iterations<300>)
    ->Unit(benchmark::kMicrosecond);

void BM_ClientOverhead(benchmark::State& state) {
  const double hotMemcpy = HotMemcpySeconds();
  vendor_test::PodsimProcess podsim({{"p1", "secret-1", "Phone One"}});
  TakingSink sink;
  TimedAdapter adapter;
  adapter.setSink(&sink);
  if (!ConnectAndWarmUp(adapter, podsim, state, [] {})) return;
  std::vector<FrameCost> costs;
  for (auto _ : state) {
    const TimedAdapter::Times times = adapter.nextFrame();
    if (times.hook < 0) {
      state.SkipWithError("frames stopped");
      break;
    }
    costs.push_back({times.hook, 0, times.memcpy, times.clock, times.baselineFirst});
    state.SetIterationTime(times.hook);
  }
  adapter.stopPlayer();
  ReportClientOverhead(state, costs, hotMemcpy);
}
BENCHMARK(BM_ClientOverhead)
    ->UseManualTime()
    ->Apply(bench_support::iterations<300>)
    ->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) { bench_support::memcpyFrames(state, kFrameBytes); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
