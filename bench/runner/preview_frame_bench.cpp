// The whole preview path of one phone, per frame: a 288 × 512 frame that the player stand-in
// decodes from a real pod simulator goes through the client's frame hook into the runner's
// session, which copies it into the engine's texture (the registrar's image of the texture, on
// the player's render thread, within the hook), and is painted by the device list's own tile at
// its smallest size (ControlDevicesItem: the texture under the tile's top bar, over its
// background; an offscreen image as the paint device, as the backing store would be). Beside
// it, in the same run, one memcpy of the same frame.
//
// Each stage's work is the CPU time of the thread that does it: the player's render thread in
// the hook (client, session and the copy into the texture: hook_us), the GUI thread's paint of
// the tile's preview (what a new frame makes the device list repaint: paint_us). The baseline is
// one memcpy of the same decoded frame into a buffer of its own, made on the render thread
// beside each hook, before it on every other frame and after it on the others.
//
// The figures compare frame by frame: each x_memcpy is the median over the frames of that
// frame's ratio (its stages ÷ its own memcpy), so a few slow frames cannot move it, and the
// same median is given for each order of the pair (..._baseline_first, ..._baseline_after), so
// an order effect shows as a gap between the two: x_memcpy is the hook up to the image the
// views paint, with_paint_x_memcpy the whole way to the device list. memcpy_hot_us is a memcpy
// between two buffers that stay in the cache, the floor no pass over a frame's pixels gets under
// (and the line BM_MemcpyPreviewFrame). The engine's copies are also counted as they are seen:
// engine_copies_per_frame counts the frames written into the texture's image (its cache key
// changes with every write), fresh_images_per_frame those written into a newly allocated
// image. PreviewNobodyPaints streams the same frames with no tile: nothing should copy them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QRegion>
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
#include "device_tiles.h"
#include "engine/textures/texture_registrar.h"
#include "engine/textures/texture_view.h"
#include "ibdy_client.h"
#include "memcpy_floor.h"
#include "podsim_process.h"
#include "sessions/brix_item.h"
#include "sessions/session_host.h"

namespace {

constexpr int kWidth = 288;
constexpr int kHeight = 512;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
// Bounds a hang only: a loaded machine may keep a frame back for a long while.
constexpr auto kFrameWait = std::chrono::seconds(30);

double ThreadSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double OwnThreadSeconds() { return ThreadSeconds(CLOCK_THREAD_CPUTIME_ID); }

// The median: a loaded machine preempts and evicts now and then, which a mean would carry.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One memcpy of a preview frame between two buffers in the cache, the median of many.
double HotMemcpySeconds() {
  std::vector<std::uint8_t> source(kFrameBytes, 0x5a), target(kFrameBytes);
  std::vector<double> times;
  for (int i = 0; i < 400; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(std::move(times));
}

QApplication& Application() {
  static int argc = 1;
  static char name[] = "preview_frame_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

class BenchHost final : public SessionHost {
 public:
  explicit BenchHost(engine::TextureRegistrar* textures) : _textures(textures) {}
  engine::TextureRegistrar* texture_registrar() const override { return _textures; }
  bool sync_mode() const override { return false; }
  bool landscape_mode() const override { return false; }
  std::int32_t initial_canvas_width() const override { return 0; }
  std::int32_t initial_canvas_height() const override { return 0; }
  void NotifyConnectionState(const std::string&, const std::string&, const std::string&,
                             std::int32_t, std::int64_t) override {}
  void NotifyControllerVisible(const std::string&, bool) override {}

 private:
  engine::TextureRegistrar* _textures;
};

// The client's adapter with its frame hook (the session's work included) timed on the player's
// render thread by that thread's CPU clock.
class TimedAdapter final : public lumo_client::IBdyClient {
 public:
  ~TimedAdapter() override { stopPlayer(); }

  void onFrameReady() override {
    // The baseline, one memcpy of the same frame, goes before the hook on every other frame and
    // after it on the others: whichever reads the decoded pixels first finds them colder.
    const bool baselineFirst = (++_frames % 2) == 0;
    double copy = baselineFirst ? Baseline() : -1;
    const double start = OwnThreadSeconds();
    IBdyClient::onFrameReady();
    const double took = OwnThreadSeconds() - start;
    if (!baselineFirst) copy = Baseline();
    {
      std::lock_guard lock(_mutex);
      if (copy >= 0) _times.push_back({took, copy, baselineFirst});
    }
    _ready.notify_one();
  }

  // One memcpy of the decoded frame into a buffer of its own; negative for other sizes.
  double Baseline() {
    double copy = -1;
    lockFrameBuffer();
    if (frameBuffer() != nullptr && frameWidth() == kWidth && frameHeight() == kHeight) {
      const double copyStart = OwnThreadSeconds();
      std::memcpy(_scratch.data(), frameBuffer(), kFrameBytes);
      benchmark::DoNotOptimize(_scratch.data());
      benchmark::ClobberMemory();
      copy = OwnThreadSeconds() - copyStart;
    }
    unlockFrameBuffer();
    return copy;
  }

  struct Times {
    double hook = -1;    // negative when no frame came in time
    double memcpy = -1;  // one memcpy of the same frame
    bool baselineFirst = false;
  };
  // The CPU times of the next preview-size frame.
  Times nextFrame() {
    std::unique_lock lock(_mutex);
    if (!_ready.wait_for(lock, kFrameWait, [&] { return !_times.empty(); })) return {};
    const Times times = _times.front();
    _times.pop_front();
    return times;
  }

 private:
  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<Times> _times;
  std::vector<std::uint8_t> _scratch = std::vector<std::uint8_t>(kFrameBytes);
  unsigned _frames = 0;
};

// One frame's CPU time in each stage, its own memcpy, and which of the pair went first.
struct FrameCost {
  double hook = 0;
  double paint = 0;
  double memcpy = 0;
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

void RunPreviewPath(benchmark::State& state, bool painted) {
  QApplication& app = Application();
  const double hotMemcpySeconds = HotMemcpySeconds();
  vendor_test::PodsimProcess podsim({{"p1", "secret-1", "Phone One"}});

  auto textures = std::make_unique<engine::TextureRegistrar>();

  BenchHost host(textures.get());
  PodRecord record;
  record.subSupplierCode = "baiduyun";
  record.id = "dev-1";
  record.podId = "p1";
  record.name = "Phone One";
  auto session = std::make_shared<brix_item>(host, record);

  std::unique_ptr<device_tiles::TileEnvironment> environment;
  std::unique_ptr<ControlDevicesItem> tile;
  std::uint64_t painted_marks = 0;
  std::uint64_t listener = 0;
  if (painted) {
    environment = std::make_unique<device_tiles::TileEnvironment>(textures.get());
    tile = environment->makeTile(record.id, record.name, session->texture_id());
    tile->setAttribute(Qt::WA_DontShowOnScreen);
    tile->show();
    if (tile->textureView() == nullptr) {
      state.SkipWithError("the tile shows no preview");
      return;
    }
    listener = textures->AddFrameListener(session->texture_id(), [&] { ++painted_marks; });
  }
  QImage canvas(device_tiles::kTileWidth, device_tiles::kTileHeight,
                QImage::Format_ARGB32_Premultiplied);

  TimedAdapter adapter;
  adapter.setSink(session.get());
  const std::string port = std::to_string(podsim.port());
  adapter.connect("secret-1", "127.0.0.1", port.c_str(), "p1", kWidth, kHeight, 128000, 60);

  // Waits for the texture's views to be told of the frame just delivered, then paints what the
  // device list repaints for it: the tile's preview, the texture between the tile's background
  // and its top bar. The CPU time of that paint, or negative when no frame came.
  std::uint64_t paints = 0;
  // Frames that came in an image of their own rather than in the one painted before.
  std::uint64_t freshImages = 0;
  const uchar* lastBits = nullptr;
  auto paintNewFrame = [&](std::uint64_t seen) {
    const auto deadline = std::chrono::steady_clock::now() + kFrameWait;
    while (painted_marks == seen && std::chrono::steady_clock::now() < deadline) {
      app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (painted_marks == seen) return -1.0;
    const double start = OwnThreadSeconds();
    tile->render(&canvas, QPoint(), QRegion(tile->previewRect()));
    const double took = OwnThreadSeconds() - start;
    ++paints;
    const uchar* bits = textures->LatestFrame(session->texture_id()).constBits();
    if (bits != lastBits) ++freshImages;
    lastBits = bits;
    return took;
  };
  // The writes into the texture's image since the last look.
  std::uint64_t engineCopies = 0;
  qint64 lastKey = 0;
  auto countEngineCopies = [&] {
    const QImage image = textures->LatestFrame(session->texture_id());
    if (!image.isNull() && image.cacheKey() != lastKey) ++engineCopies;
    lastKey = image.isNull() ? 0 : image.cacheKey();
  };

  for (int warmUp = 0; warmUp < 5; ++warmUp) {
    if (adapter.nextFrame().hook < 0 || (painted && paintNewFrame(painted_marks) < 0)) {
      state.SkipWithError("no frames from the player");
      return;
    }
  }
  paints = 0;
  freshImages = 0;
  countEngineCopies();
  engineCopies = 0;

  std::vector<FrameCost> costs;
  for (auto _ : state) {
    const std::uint64_t seen = painted_marks;
    const TimedAdapter::Times times = adapter.nextFrame();
    const double paint = times.hook < 0 || !painted ? 0 : paintNewFrame(seen);
    if (times.hook < 0 || paint < 0) {
      state.SkipWithError("frames stopped");
      break;
    }
    costs.push_back({times.hook, paint, times.memcpy, times.baselineFirst});
    countEngineCopies();
    state.SetIterationTime(times.hook);
  }
  adapter.stopPlayer();
  if (listener != 0) textures->RemoveFrameListener(listener);
  tile.reset();
  environment.reset();
  session->UnregisterTexture(nullptr);
  app.processEvents();

  if (costs.empty()) return;
  const double perFrame = 1.0 / static_cast<double>(costs.size());
  auto median = [&](double FrameCost::*field) {
    std::vector<double> values;
    for (const FrameCost& frame : costs) values.push_back(frame.*field);
    return Median(std::move(values));
  };
  state.counters["memcpy_us"] = median(&FrameCost::memcpy) * 1e6;
  state.counters["memcpy_hot_us"] = hotMemcpySeconds * 1e6;
  state.counters["hook_us"] = median(&FrameCost::hook) * 1e6;
  // Up to the image the views paint: the hook, whose session copies the frame into it.
  const Ratios handOver = MedianRatios(costs, [](const FrameCost& f) { return f.hook; });
  state.counters["x_memcpy"] = handOver.all;
  state.counters["x_memcpy_baseline_first"] = handOver.baselineFirst;
  state.counters["x_memcpy_baseline_after"] = handOver.baselineAfter;
  if (painted) {
    // And with the tile's paint: the whole way to the device list.
    state.counters["paint_us"] = median(&FrameCost::paint) * 1e6;
    state.counters["paint_x_memcpy"] =
        MedianRatios(costs, [](const FrameCost& f) { return f.paint; }).all;
    const Ratios shown = MedianRatios(costs, [](const FrameCost& f) { return f.hook + f.paint; });
    state.counters["with_paint_x_memcpy"] = shown.all;
    state.counters["with_paint_x_memcpy_baseline_first"] = shown.baselineFirst;
    state.counters["with_paint_x_memcpy_baseline_after"] = shown.baselineAfter;
  }
  state.counters["engine_copies_per_frame"] = static_cast<double>(engineCopies) * perFrame;
  state.counters["painted_per_frame"] = static_cast<double>(paints) * perFrame;
  state.counters["fresh_images_per_frame"] = static_cast<double>(freshImages) * perFrame;
  state.SetBytesProcessed(static_cast<std::int64_t>(costs.size() * kFrameBytes));
}

// The shipped path first (painted), then with nobody painting, then the floor.
void BM_PreviewPainted(benchmark::State& state) { RunPreviewPath(state, true); }
BENCHMARK(BM_PreviewPainted)
    ->UseManualTime()
    ->Apply(bench_support::iterations<300>)
    ->Unit(benchmark::kMicrosecond);

void BM_PreviewNobodyPaints(benchmark::State& state) { RunPreviewPath(state, false); }
BENCHMARK(BM_PreviewNobodyPaints)
    ->UseManualTime()
    ->Apply(bench_support::iterations<300>)
    ->Unit(benchmark::kMicrosecond);

void BM_MemcpyPreviewFrame(benchmark::State& state) {
  bench_support::memcpyFrames(state, kFrameBytes);
}
BENCHMARK(BM_MemcpyPreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
