// The whole preview path of one phone, per frame: a 288 × 512 frame that the player stand-in
// decodes from a real pod simulator goes through the client's frame hook into the runner's
// session, into the engine's texture registrar and is painted by a texture view at the smallest
// tile size (an offscreen image as the paint device, as the backing store would be). Beside it,
// in the same run, one memcpy of a frame of that size.
//
// Each stage's work is the CPU time of the thread that does it, the median over the frames: the
// player's render thread in the hook (client and session), the engine's texture thread, the GUI
// thread's paint. The baseline is one memcpy of the same decoded frame into a buffer of its
// own, made on the render thread beside each hook, before it and after it by turns (memcpy_us;
// memcpy_hot_us is a memcpy between two buffers that stay in the cache, for reference). Every
// pass over a frame's pixels (a copy, a conversion) costs about one memcpy of the frame, so a
// stage's x_memcpy shows the passes it makes. The engine's copies are also counted as they are
// seen: engine_copies_per_frame counts the frames written into the texture's image (its cache
// key changes with every write), fresh_images_per_frame those written into a newly allocated
// image. PreviewNobodyPaints streams the same frames with no view: nothing should copy them.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench_smoke.h"
#include "engine/textures/texture_registrar.h"
#include "engine/textures/texture_view.h"
#include "ibdy_client.h"
#include "podsim_process.h"
#include "sessions/brix_item.h"
#include "sessions/session_host.h"

namespace {

constexpr int kWidth = 288;
constexpr int kHeight = 512;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
// The device page's smallest tile (40 % zoom) shows a 90 × 160 preview.
constexpr int kTileWidth = 90;
constexpr int kTileHeight = 160;

double ThreadSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double OwnThreadSeconds() { return ThreadSeconds(CLOCK_THREAD_CPUTIME_ID); }

// The CPU clock of another thread of this process, by its kernel id.
clockid_t ThreadClock(pid_t tid) {
  return static_cast<clockid_t>((~static_cast<clockid_t>(tid)) << 3) | 6;
}

std::set<pid_t> Threads() {
  std::set<pid_t> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.insert(static_cast<pid_t>(std::atol(entry->d_name)));
    }
    closedir(dir);
  }
  return ids;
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
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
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
      if (copy >= 0) _times.push_back({took, copy});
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
    double hook = -1;    // negative when no frame came within 2 s
    double memcpy = -1;  // one memcpy of the same frame
  };
  // The CPU times of the next preview-size frame.
  Times nextFrame() {
    std::unique_lock lock(_mutex);
    if (!_ready.wait_for(lock, std::chrono::seconds(2), [&] { return !_times.empty(); })) return {};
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

// The median: a loaded machine preempts and evicts now and then, which a mean would carry.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void RunPreviewPath(benchmark::State& state, bool painted) {
  QApplication& app = Application();
  const double hotMemcpySeconds = HotMemcpySeconds();
  vendor_test::PodsimProcess podsim({{"p1", "secret-1", "Phone One"}});

  const std::set<pid_t> before = Threads();
  auto textures = std::make_unique<engine::TextureRegistrar>();
  std::vector<pid_t> added;
  for (pid_t tid : Threads()) {
    if (!before.count(tid)) added.push_back(tid);
  }
  if (added.size() != 1) {
    state.SkipWithError("the texture thread was not found");
    return;
  }
  const clockid_t textureClock = ThreadClock(added.front());

  BenchHost host(textures.get());
  PodRecord record;
  record.subSupplierCode = "baiduyun";
  record.id = "dev-1";
  record.podId = "p1";
  record.name = "Phone One";
  auto session = std::make_shared<brix_item>(host, record);

  std::unique_ptr<engine::TextureView> view;
  std::uint64_t painted_marks = 0;
  std::uint64_t listener = 0;
  if (painted) {
    view = std::make_unique<engine::TextureView>(textures.get(), session->texture_id());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(kTileWidth, kTileHeight);
    view->show();
    listener = textures->AddFrameListener(session->texture_id(), [&] { ++painted_marks; });
  }
  QImage tile(kTileWidth, kTileHeight, QImage::Format_ARGB32_Premultiplied);

  TimedAdapter adapter;
  adapter.setSink(session.get());
  const std::string port = std::to_string(podsim.port());
  adapter.connect("secret-1", "127.0.0.1", port.c_str(), "p1", kWidth, kHeight, 128000, 60);

  // Waits for the texture's views to be told of the frame just delivered, then paints it.
  std::vector<double> paintTimes;
  std::uint64_t paints = 0;
  // Frames that came in an image of their own rather than in the one painted before.
  std::uint64_t freshImages = 0;
  const uchar* lastBits = nullptr;
  auto paintNewFrame = [&](std::uint64_t seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (painted_marks == seen && std::chrono::steady_clock::now() < deadline) {
      app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (painted_marks == seen) return false;
    const double start = OwnThreadSeconds();
    view->render(&tile);
    paintTimes.push_back(OwnThreadSeconds() - start);
    ++paints;
    const uchar* bits = textures->LatestFrame(session->texture_id()).constBits();
    if (bits != lastBits) ++freshImages;
    lastBits = bits;
    return true;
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
    if (adapter.nextFrame().hook < 0 || (painted && !paintNewFrame(painted_marks))) {
      state.SkipWithError("no frames from the player");
      return;
    }
  }
  paintTimes.clear();
  paints = 0;
  freshImages = 0;
  countEngineCopies();
  engineCopies = 0;

  std::vector<double> hookTimes, memcpyTimes, textureTimes;
  std::uint64_t frames = 0;
  const double textureStart = ThreadSeconds(textureClock);
  double textureBefore = textureStart;
  for (auto _ : state) {
    const std::uint64_t seen = painted_marks;
    const TimedAdapter::Times times = adapter.nextFrame();
    if (times.hook < 0 || (painted && !paintNewFrame(seen))) {
      state.SkipWithError("frames stopped");
      break;
    }
    hookTimes.push_back(times.hook);
    memcpyTimes.push_back(times.memcpy);
    const double textureNow = ThreadSeconds(textureClock);
    textureTimes.push_back(textureNow - textureBefore);
    textureBefore = textureNow;
    ++frames;
    countEngineCopies();
    state.SetIterationTime(times.hook);
  }
  // The texture thread may still be copying the last frame.
  app.processEvents(QEventLoop::AllEvents, 20);
  const double textureSeconds = ThreadSeconds(textureClock) - textureStart;
  adapter.stopPlayer();
  if (listener != 0) textures->RemoveFrameListener(listener);
  view.reset();
  session->UnregisterTexture(nullptr);
  app.processEvents();

  if (frames == 0) return;
  const double perFrame = 1.0 / static_cast<double>(frames);
  const double hook = Median(hookTimes);
  const double texture = Median(textureTimes);
  const double paint = Median(paintTimes);
  const double copy = Median(memcpyTimes);
  state.counters["texture_thread_mean_us"] = textureSeconds * perFrame * 1e6;
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["memcpy_hot_us"] = hotMemcpySeconds * 1e6;
  state.counters["hook_us"] = hook * 1e6;
  state.counters["texture_thread_us"] = texture * 1e6;
  state.counters["paint_us"] = paint * 1e6;
  state.counters["hook_x_memcpy"] = hook / copy;
  state.counters["texture_x_memcpy"] = texture / copy;
  state.counters["paint_x_memcpy"] = paint / copy;
  // Up to the image the views paint; and with the paint.
  state.counters["x_memcpy"] = (hook + texture) / copy;
  state.counters["with_paint_x_memcpy"] = (hook + texture + paint) / copy;
  state.counters["engine_copies_per_frame"] = static_cast<double>(engineCopies) * perFrame;
  state.counters["painted_per_frame"] = static_cast<double>(paints) * perFrame;
  state.counters["fresh_images_per_frame"] = static_cast<double>(freshImages) * perFrame;
  state.SetBytesProcessed(static_cast<std::int64_t>(frames * kFrameBytes));
}

void BM_MemcpyPreviewFrame(benchmark::State& state) {
  std::vector<std::uint8_t> source(kFrameBytes, 0x5a), target(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_MemcpyPreviewFrame)->Unit(benchmark::kMicrosecond);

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

}  // namespace

BENCHMARK_MAIN();
