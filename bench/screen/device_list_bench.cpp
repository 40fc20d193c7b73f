// The device page's left list over 10,000 phones in 200 groups, both pages ("全部" and "分组",
// the first group open), shown in a 400 × 600 window:
//   AllListFirstPaint / GroupTreeFirstPaint
//       time from the end of a sync's table write (its completion reaching the UI thread) to
//       the page's first paint that shows the new rows, and the longest time the UI thread was
//       kept from its event loop meanwhile (the list's own work on the new rows and the paint;
//       the query runs on the database worker);
//   AllListStateChange / GroupTreeStateChange
//       UI-thread time of one phone's state change (its control window opens or closes): the
//       notifier's listeners and the repaint that follows, with the count of rows painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "bench_smoke.h"
#include "commons/global.h"
#include "database/app_database.h"
#include "database/device_group.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "screen/device/list/device_item.h"
#include "screen/device/list/devices_group_item.h"
#include "screen/device/list/devices_tree_all.h"
#include "screen/device/list/devices_tree_group.h"
#include "screen/device/list/reorder_column.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_adapter.h"
#include "store.h"

namespace {

// A smoke run (bench_smoke.h) lists fewer: the full list takes tens of seconds to build and
// paint under the sanitisers.
const int kDevices = bench_support::smokeRun() ? 500 : 10000;
const int kGroups = bench_support::smokeRun() ? 20 : 200;

QString groupId(int g) { return QString::number(1853326449517260001LL + g); }
QString deviceId(int i) { return QString::number(1853326449517264897LL + i); }

std::vector<DeviceGroup> groups() {
  std::vector<DeviceGroup> made;
  for (int g = 0; g < kGroups; ++g) {
    DeviceGroup group;
    group.id = groupId(g);
    group.name = QStringLiteral("分组-%1").arg(g);
    group.supplierCode = QStringLiteral("lumoyun");
    group.isDefault = g == 0 ? 0 : 1;
    group.sort = g;
    group.createTime = QStringLiteral("2025-10-30 18:45:12");
    made.push_back(std::move(group));
  }
  return made;
}

// The phones of one sync; `generation` goes into the names so that a page's rows show which
// sync they come from.
std::vector<Device> devices(int generation) {
  std::vector<Device> made;
  made.reserve(kDevices);
  for (int i = 0; i < kDevices; ++i) {
    Device device;
    device.id = deviceId(i);
    device.name = QStringLiteral("云机-%1-%2").arg(generation).arg(i, 5, 10, QLatin1Char('0'));
    device.code = QStringLiteral("LM2411020%1").arg(i);
    device.cloudId = QStringLiteral("lm-pod-%1").arg(i);
    device.groupId = groupId(i % kGroups);
    device.supplierCode = QStringLiteral("lumoyun");
    device.authType = 0;
    device.isAuthorizedOperate = 1;
    device.freezeStatus = i % 7 == 0 ? 1 : 0;
    device.now = QStringLiteral("2026-01-20 10:00:00");
    device.endTime = QStringLiteral("2026-02-14 14:21:07");
    device.sort = i;
    device.icon = QString();
    made.push_back(std::move(device));
  }
  return made;
}

QString firstName(int generation) {
  return QStringLiteral("云机-%1-%2").arg(generation).arg(0, 5, 10, QLatin1Char('0'));
}

void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

// The sync's last step: both tables replaced in one transaction; `ended` starts when it is done.
QCoro::Task<> replaceTables(int generation, QElapsedTimer* ended) {
  AppDatabase& database = Global::database();
  std::vector<SqlWrite> writes{database.deviceGroups.deleteAll()};
  for (auto& write : database.deviceGroups.insertAll(groups())) writes.push_back(std::move(write));
  writes.push_back(database.devices.deleteAll());
  for (auto& write : database.devices.insertAll(devices(generation))) {
    writes.push_back(std::move(write));
  }
  auto batch = database.batch(std::move(writes));
  co_await std::move(batch);
  if (ended != nullptr) ended->start();
}

// The application's parts the list reads: the settings box, the device database and the
// providers, in a temporary folder.
struct Environment {
  QTemporaryDir folder;
  ProviderContainer container;

  Environment() {
    // The device database and the data-protection key in the temporary folder too.
    qputenv("VEYRA_APP_DIR", folder.path().toUtf8());
    qputenv("VEYRA_PROTECT_DIR", folder.filePath("keys").toUtf8());
    kvstore::Store store(folder.path().toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    Global::persistentDataBox = store.openBox<PersistentData>("cache");
    container.read<GlobalDataNotifier>();
    run(replaceTables(0, nullptr));
  }
};

// Made on first use; main ends it while the application still exists.
std::unique_ptr<Environment>& environmentHolder() {
  static std::unique_ptr<Environment> instance;
  return instance;
}

Environment& environment() {
  if (!environmentHolder()) environmentHolder() = std::make_unique<Environment>();
  return *environmentHolder();
}

// Stops at the first paint of a widget inside `page` after it is armed, once `shows` is true.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget* page, std::function<bool()> shows) : _page(page), _shows(std::move(shows)) {
    qApp->installEventFilter(this);
  }
  ~FirstPaint() override { qApp->removeEventFilter(this); }

  bool painted() const { return _painted; }
  void arm() { _painted = false; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!_painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
        _page->isAncestorOf(static_cast<QWidget*>(watched)) && _shows()) {
      _painted = true;
    }
    return false;
  }

 private:
  QWidget* _page;
  std::function<bool()> _shows;
  bool _painted = true;
};

// Counts the paints of phone rows.
class RowPaints : public QObject {
 public:
  RowPaints() { qApp->installEventFilter(this); }
  ~RowPaints() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<DevicesItem*>(watched) != nullptr) ++count;
    return false;
  }
};

// The longest time between two turns of the event loop while it runs.
class LoopProbe {
 public:
  LoopProbe() {
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(1);
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      _longest = std::max(_longest, _since.nsecsElapsed());
      _since.restart();
    });
  }
  void start() {
    _longest = 0;
    _since.start();
    _timer.start();
  }
  double stopMilliseconds() {
    _timer.stop();
    _longest = std::max(_longest, _since.nsecsElapsed());
    return static_cast<double>(_longest) / 1e6;
  }

 private:
  QTimer _timer;
  QElapsedTimer _since;
  qint64 _longest = 0;
};

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer limit;
  limit.start();
  while (!done()) {
    if (limit.elapsed() > 600000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

DevicesItem* firstRow(ReorderColumn* column) {
  if (column == nullptr || column->rowCount() == 0 || column->row(0) == nullptr) return nullptr;
  return column->rowAs<DevicesItem>(0);
}

DevicesGroupItem* firstGroup(DevicesTreeGroup* page) {
  ReorderColumn* column = page->groupColumn();
  if (column->rowCount() == 0 || column->row(0) == nullptr) return nullptr;
  return column->rowAs<DevicesGroupItem>(0);
}

// The first phone row of a page, null while there is none.
using FirstRowOf = std::function<DevicesItem*(QWidget*)>;

DevicesItem* firstRowOfAll(QWidget* page) {
  return firstRow(static_cast<DevicesTreeAll*>(page)->rowColumn());
}

DevicesItem* firstRowOfGroups(QWidget* page) {
  DevicesGroupItem* group = firstGroup(static_cast<DevicesTreeGroup*>(page));
  return group == nullptr ? nullptr : firstRow(group->rowColumn());
}

std::unique_ptr<QWidget> makePage(bool groupsPage) {
  Environment& env = environment();
  std::unique_ptr<QWidget> page;
  if (groupsPage) {
    auto tree = std::make_unique<DevicesTreeGroup>(env.container);
    DevicesTreeGroup* raw = tree.get();
    page = std::move(tree);
    page->resize(400, 600);
    page->show();
    if (!waitFor([raw] { return firstGroup(raw) != nullptr; })) std::abort();
    firstGroup(raw)->tapTitle();  // the first group open
  } else {
    page = std::make_unique<DevicesTreeAll>(env.container);
    page->resize(400, 600);
    page->show();
  }
  return page;
}

void FirstPaintAfterSync(benchmark::State& state, bool groupsPage, FirstRowOf rowOf) {
  std::unique_ptr<QWidget> page = makePage(groupsPage);
  QWidget* raw = page.get();
  if (!waitFor([&] { return rowOf(raw) != nullptr; })) std::abort();
  static int generation = 0;
  int expected = 0;
  FirstPaint paint(raw, [&] {
    DevicesItem* row = rowOf(raw);
    return row != nullptr && row->device().name == firstName(expected);
  });
  LoopProbe probe;
  double longestBlock = 0;
  for (auto _ : state) {
    expected = ++generation;
    QElapsedTimer sinceSync;
    paint.arm();
    // The rows are made and the write sent before the probe starts (the coroutine runs up to
    // its wait for the write).
    auto writing = replaceTables(expected, &sinceSync);
    probe.start();
    if (!waitFor([&] { return paint.painted(); })) std::abort();
    state.SetIterationTime(double(sinceSync.nsecsElapsed()) / 1e9);
    longestBlock = std::max(longestBlock, probe.stopMilliseconds());
    run(std::move(writing));
  }
  state.counters["ui_block_max_ms"] = longestBlock;
  state.SetItemsProcessed(state.iterations() * kDevices);
}

void StateChange(benchmark::State& state, bool groupsPage, FirstRowOf rowOf) {
  std::unique_ptr<QWidget> page = makePage(groupsPage);
  QWidget* raw = page.get();
  if (!waitFor([&] { return rowOf(raw) != nullptr; })) std::abort();
  // Settled: every posted rebuild and paint done.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const QString id = rowOf(raw)->device().id.value_or(QString());
  DeviceManagerNotifier& manager = environment().container.read<DeviceManagerNotifier>();
  RowPaints paints;
  bool open = false;
  for (auto _ : state) {
    open = !open;
    QElapsedTimer timer;
    timer.start();
    manager.onControllerVisible(id, open);
    QCoreApplication::sendPostedEvents();  // the repaint
    QCoreApplication::processEvents();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  state.counters["rows_painted_per_change"] =
      benchmark::Counter(double(paints.count) / double(state.iterations()));
  if (rowOf(raw) == nullptr) std::abort();
}

void AllListFirstPaint(benchmark::State& state) {
  FirstPaintAfterSync(state, false, &firstRowOfAll);
}
void GroupTreeFirstPaint(benchmark::State& state) {
  FirstPaintAfterSync(state, true, &firstRowOfGroups);
}
void AllListStateChange(benchmark::State& state) { StateChange(state, false, &firstRowOfAll); }
void GroupTreeStateChange(benchmark::State& state) { StateChange(state, true, &firstRowOfGroups); }

BENCHMARK(AllListFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::iterations<3>)
    ->UseManualTime();
BENCHMARK(GroupTreeFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::iterations<3>)
    ->UseManualTime();
BENCHMARK(AllListStateChange)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::iterations<200>)
    ->UseManualTime();
BENCHMARK(GroupTreeStateChange)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::iterations<200>)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Global::closeDatabase();
  Global::persistentDataBox.reset();
  environmentHolder().reset();
  return 0;
}
