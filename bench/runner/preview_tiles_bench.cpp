// 200 live preview tiles, as the device page shows them at its smallest tile size: 200 pods in
// one pod simulator, a session per phone streaming at preview quality through the real client
// library, and a window whose grid shows the tiles that fit in it (the grid builds no tile out
// of view). The tiles are the device list's own (ControlDevicesItem), so a frame repaints what
// it repaints there: the texture between the tile's background and its top bar. Run it
// restricted to two cores (`taskset -c 0,1`) to see what such a machine gets.
//
// Reported over the measured seconds: frames painted per second per visible tile (paints of the
// tiles' previews), the process's CPU (runner and application share it), its resident memory
// and threads (also per phone), and the GUI thread's longest stall and 99th percentile, seen by
// a 5 ms timer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_smoke.h"
#include "device_tiles.h"
#include "engine/textures/texture_registrar.h"
#include "engine/textures/texture_view.h"
#include "podsim_process.h"
#include "sessions/brix_item.h"
#include "sessions/session_host.h"

namespace {

constexpr int kPhones = 200;
constexpr int kTileWidth = device_tiles::kTileWidth;
constexpr int kTileHeight = device_tiles::kTileHeight;
// A 1280 × 800 page shows 14 × 4 tiles; the grid builds no tile for the others.
constexpr int kColumns = 14;
constexpr int kRows = 4;
constexpr int kVisible = kColumns * kRows;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "preview_tiles_bench";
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

class PaintCounter : public QObject {
 public:
  long paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A field of /proc/self/status in kB (or a count), 0 when missing.
long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == name + ":") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void Run(QApplication& app, std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count()) {
    app.processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
}

void BM_PreviewTiles(benchmark::State& state) {
  QApplication& app = Application();
  const long baseRss = StatusField("VmRSS");
  const long baseThreads = StatusField("Threads");

  std::vector<vendor_test::TestPod> pods;
  for (int i = 0; i < kPhones; ++i) {
    const std::string n = std::to_string(i);
    pods.push_back({"p" + n, "secret-" + n, "Phone " + n});
  }
  vendor_test::PodsimProcess podsim(pods);

  engine::TextureRegistrar textures;
  device_tiles::TileEnvironment environment(&textures);
  BenchHost host(&textures);
  std::vector<std::shared_ptr<brix_item>> sessions;
  for (int i = 0; i < kPhones; ++i) {
    PodRecord record;
    record.subSupplierCode = "baiduyun";
    record.id = "dev-" + std::to_string(i);
    record.podId = pods[i].id;
    record.name = pods[i].name;
    record.connectUrl = "127.0.0.1";
    record.connectPort = std::to_string(podsim.port());
    record.connectToken = pods[i].token;
    sessions.push_back(std::make_shared<brix_item>(host, record));
  }

  QWidget page;
  page.resize(kColumns * kTileWidth, kRows * kTileHeight);
  std::vector<PaintCounter> counters(kVisible);
  std::vector<std::unique_ptr<ControlDevicesItem>> tiles;
  for (int i = 0; i < kVisible; ++i) {
    tiles.push_back(environment.makeTile(sessions[i]->id(), sessions[i]->name(),
                                         sessions[i]->texture_id(), &page));
    tiles.back()->move((i % kColumns) * kTileWidth, (i / kColumns) * kTileHeight);
  }
  page.show();
  for (int i = 0; i < kVisible; ++i) {
    if (tiles[i]->textureView() == nullptr) {
      state.SkipWithError("a tile shows no preview");
      return;
    }
    tiles[i]->textureView()->installEventFilter(&counters[i]);
  }

  for (auto& session : sessions) session->Connect();
  // A smoke run only shows the path works; its figures mean nothing, so it runs one second each.
  const std::chrono::seconds settle(bench_support::smokeRun() ? 1 : 5);
  const std::chrono::seconds measured(bench_support::smokeRun() ? 1 : 10);
  Run(app, settle);  // every phone connects and streams

  for (auto _ : state) {
    for (auto& counter : counters) counter.paints = 0;
    // The GUI thread's stalls: the gaps between 5 ms ticks beyond the 5 ms.
    std::vector<double> stalls;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      stalls.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) * 1e-6 - 5));
      sinceTick.restart();
    });
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    sinceTick.start();
    ticker.start(5);
    Run(app, measured);
    ticker.stop();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    state.SetIterationTime(seconds);

    long paints = 0;
    long fewest = counters.front().paints;
    for (const auto& counter : counters) {
      paints += counter.paints;
      fewest = std::min(fewest, counter.paints);
    }
    std::sort(stalls.begin(), stalls.end());
    const long rss = StatusField("VmRSS");
    const long threads = StatusField("Threads");
    state.counters["visible_tiles"] = kVisible;
    state.counters["painted_fps_per_tile"] = static_cast<double>(paints) / kVisible / seconds;
    state.counters["slowest_tile_fps"] = static_cast<double>(fewest) / seconds;
    state.counters["cpu_percent"] = 100 * cpu / seconds;
    state.counters["rss_mb"] = static_cast<double>(rss) / 1024;
    state.counters["rss_per_phone_kb"] = static_cast<double>(rss - baseRss) / kPhones;
    state.counters["threads"] = static_cast<double>(threads);
    state.counters["threads_per_phone"] = static_cast<double>(threads - baseThreads) / kPhones;
    state.counters["stall_max_ms"] = stalls.empty() ? 0 : stalls.back();
    state.counters["stall_p99_ms"] = stalls.empty() ? 0 : stalls[stalls.size() * 99 / 100];
  }

  tiles.clear();
  for (auto& session : sessions) {
    session->UnregisterTexture(nullptr);
    session->DeleteClient();
  }
  app.processEvents();
}
BENCHMARK(BM_PreviewTiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
