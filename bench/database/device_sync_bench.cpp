// The sync of 10,000 devices in 200 groups from the loopback fake service: the whole
// AppDatabase::syncDevicesData, and beside it each of its parts on its own, measured in the same
// run over the same answers:
//   HttpBytes        the two GET requests with Qt Network, bytes only (the transport's share);
//   DecodeJson       the two answers' bytes parsed into JSON;
//   DecodeRecords    the JSON read into the server records and turned into rows;
//   ReadDeviceList   what the sync does in place of the two for the device list: its bytes
//                    straight into rows (a SIMD parse, one pass over each record's keys);
//   DatabaseReplace  the rows written in one transaction in place of the old ones;
//   SyncDevicesData  all of it through the application's HTTP client and database.
// The full sync also reports the longest time the event loop (the UI thread) was kept from
// running: a 1 ms timer on that loop notes the longest gap between two of its turns, and the
// most processor time the UI thread itself spent in one gap (the rest of a gap, on a loaded
// machine, is time it waited for a core). Those maxima take in the process's first sync, the
// coldest, as the user's first sync after login is; it is reported on its own too.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench_smoke.h"
#include "commons/global.h"
#include "commons/network/model/devices_list_response.h"
#include "commons/network/model/group_response.h"
#include "database/app_database.h"
#include "database/device_list_reader.h"
#include "fake_service.h"

namespace {

// A smoke run (bench_smoke.h) syncs a smaller list: building and syncing the whole one takes
// tens of seconds under the sanitisers.
const int kDevices = bench_support::smokeRun() ? 500 : 10000;
const int kGroups = bench_support::smokeRun() ? 20 : 200;
const char* const kGroupsPath = "/api/mobileGroup/list";
const char* const kDevicesPath = "/api/userProduct/rewShiftList";

std::string groupId(int g) { return std::to_string(1853326449517260001LL + g); }

// The answers as the server sends them: every key of the records set.
Json groupList() {
  Json groups = Json::array();
  for (int g = 0; g < kGroups; ++g) {
    groups.push_back(Json{{"createTime", "2025-10-30 18:45:12"},
                          {"updateTime", "2026-01-10 11:20:00"},
                          {"id", groupId(g)},
                          {"name", "分组-" + std::to_string(g)},
                          {"userId", "1790123456789012481"},
                          {"parentId", 0},
                          {"sort", g},
                          {"status", 1},
                          {"supplierCode", "lumoyun"},
                          {"categoryId", 3},
                          {"isDefault", g == 0 ? 1 : 0},
                          {"userProducts", ""},
                          {"userProductCount", kDevices / kGroups}});
  }
  return groups;
}

Json deviceList() {
  Json devices = Json::array();
  for (int i = 0; i < kDevices; ++i) {
    const std::string n = std::to_string(i);
    devices.push_back(Json{{"createTime", "2025-11-02 14:21:07"},
                           {"updateTime", "2026-01-15 09:03:44"},
                           {"id", std::to_string(1853326449517264897LL + i)},
                           {"userId", "1790123456789012481"},
                           {"authorizedId", nullptr},
                           {"name", "云机-" + n},
                           {"code", "LM24110200" + n},
                           {"groupId", groupId(i % kGroups)},
                           {"type", "android"},
                           {"skuId", "1790000000000000101"},
                           {"spuId", "1790000000000000011"},
                           {"cloudId", "lm-pod-" + n},
                           {"uphoneId", 30000 + i},
                           {"accessType", 1},
                           {"isAuthorizedOperate", 1},
                           {"status", 1},
                           {"seconds", 2592000},
                           {"endTime", "2026-02-14 14:21:07"},
                           {"mark", "备注" + n},
                           {"sort", i},
                           {"categoryCode", "ANDROID_12_STD"},
                           {"supplierCode", "lumoyun"},
                           {"aliasSupplierCode", "lumoyun"},
                           {"orderId", std::to_string(1853326449500000001LL + i)},
                           {"orderDetailId", 1853326449500000002LL + i},
                           {"authType", 0},
                           {"freezeStatus", i % 7 == 0 ? 1 : 0},
                           {"cloudStatus", 1},
                           {"uuid", "5f1c2a9e-8b7d-4c3e-9a61-" + n},
                           {"nickName", "nick" + n},
                           {"cityId", 440300},
                           {"hasRoot", 0},
                           {"now", "2026-01-20 10:00:00"},
                           {"categoryId", "1790000000000000003"},
                           {"endDateSort", i % 30},
                           {"connect", 1},
                           {"icon", "https://img.example.invalid/phones/android12.png"},
                           {"channel", "pc"},
                           {"serial", "LM" + n},
                           {"screen", "720x1280"},
                           {"serveIp", "10.24.3.17"},
                           {"serverUrl", "wss://edge-sz1.example.invalid/ws"},
                           {"brixCloudPhoneDisplay", "1"},
                           {"price", 39.9},
                           {"isMacro", 0},
                           {"isBindIp", i % 2},
                           {"shiftTime", "2025-12-01 08:30:00"}});
  }
  return devices;
}

struct Service {
  fake_service::FakeService server;
  std::string groupsBody;
  std::string devicesBody;

  Service() {
    auto groups = fake_service::Reply::envelope(200, groupList());
    auto devices = fake_service::Reply::envelope(200, deviceList());
    groupsBody = groups.body;
    devicesBody = devices.body;
    server.reply("GET", kGroupsPath, std::move(groups));
    server.reply("GET", kDevicesPath, std::move(devices));
    server.start();
    Global::apiBase = QString::fromStdString(server.baseUrl());
  }
};

Service& service() {
  static Service instance;
  return instance;
}

void run(QCoro::Task<> task) {
  auto guarded = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
    try {
      co_await std::move(inner);
      co_return true;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      co_return false;
    }
  };
  if (!QCoro::waitFor(guarded(std::move(task)))) std::abort();
}

// The UI thread's own processor time so far. On a loaded machine a gap between two turns of
// the loop is partly time the thread waited for a core; this tells the work in it apart.
qint64 threadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The longest time between two turns of the event loop while it runs, and the most processor
// time the loop's thread spent in one such gap.
class LoopProbe {
 public:
  LoopProbe() {
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(1);
    QObject::connect(&_timer, &QTimer::timeout, [this] { turn(); });
  }
  void start() {
    _longest = 0;
    _busiest = 0;
    _since.start();
    _cpuSince = threadCpuNanoseconds();
    _timer.start();
  }
  void stop() {
    _timer.stop();
    turn();
  }
  double longestMilliseconds() const { return static_cast<double>(_longest) / 1e6; }
  double busiestMilliseconds() const { return static_cast<double>(_busiest) / 1e6; }

 private:
  void turn() {
    const qint64 cpu = threadCpuNanoseconds();
    _longest = std::max(_longest, _since.nsecsElapsed());
    _busiest = std::max(_busiest, cpu - _cpuSince);
    _since.restart();
    _cpuSince = cpu;
  }

  QTimer _timer;
  QElapsedTimer _since;
  qint64 _cpuSince = 0;
  qint64 _longest = 0;
  qint64 _busiest = 0;
};

QCoro::Task<> fetchBytes(QNetworkAccessManager* manager, QString path) {
  QNetworkRequest request(QUrl(Global::apiBase + path));
  QNetworkReply* reply = manager->get(request);
  co_await qCoro(reply).waitForFinished();
  const bool received = reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty();
  reply->deleteLater();
  if (!received) throw std::runtime_error("fetch failed");
}

QCoro::Task<> fetchBoth(QNetworkAccessManager* manager) {
  auto groups = fetchBytes(manager, kGroupsPath);
  co_await std::move(groups);
  auto devices = fetchBytes(manager, kDevicesPath);
  co_await std::move(devices);
}

void HttpBytes(benchmark::State& state) {
  service();
  QNetworkAccessManager manager;
  for (auto _ : state) run(fetchBoth(&manager));
  state.SetItemsProcessed(state.iterations() * kDevices);
}

void DecodeJson(benchmark::State& state) {
  const Service& s = service();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Json::parse(s.groupsBody));
    benchmark::DoNotOptimize(Json::parse(s.devicesBody));
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}

template <typename Row, typename Data>
std::vector<Row> rowsOf(const std::vector<Data>& records) {
  std::vector<Row> rows;
  rows.reserve(records.size());
  for (const Data& record : records) rows.push_back(Row::fromJson(record.toJson()));
  return rows;
}

void DecodeRecords(benchmark::State& state) {
  const Json groups = Json::parse(service().groupsBody);
  const Json devices = Json::parse(service().devicesBody);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rowsOf<DeviceGroup>(*GroupResponse::fromJson(groups).data));
    benchmark::DoNotOptimize(rowsOf<Device>(*DevicesListResponse::fromJson(devices).data));
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}

void ReadDeviceList(benchmark::State& state) {
  const QByteArray bytes = QByteArray::fromStdString(service().devicesBody);
  for (auto _ : state) {
    std::optional<DeviceListAnswer> answer = readDeviceList(bytes);
    if (!answer || answer->rows.size() != static_cast<size_t>(kDevices))
      std::abort();  // the fast path must hold
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}

QCoro::Task<> replace(AppDatabase* database, std::vector<DeviceGroup> groups,
                      std::vector<Device> devices) {
  std::vector<SqlWrite> writes{database->deviceGroups.deleteAll()};
  for (auto& write : database->deviceGroups.insertAll(groups)) writes.push_back(std::move(write));
  writes.push_back(database->devices.deleteAll());
  for (auto& write : database->devices.insertAll(std::move(devices))) {
    writes.push_back(std::move(write));
  }
  auto batch = database->batch(std::move(writes));
  co_await std::move(batch);
}

void DatabaseReplace(benchmark::State& state) {
  const auto groups =
      rowsOf<DeviceGroup>(*GroupResponse::fromJson(Json::parse(service().groupsBody)).data);
  const auto devices =
      rowsOf<Device>(*DevicesListResponse::fromJson(Json::parse(service().devicesBody)).data);
  QTemporaryDir dir;
  AppDatabase database(dir.filePath("cache.dll"));
  run(database.clearDevicesData());  // opens and creates the file
  for (auto _ : state) run(replace(&database, groups, devices));
  state.SetItemsProcessed(state.iterations() * kDevices);
}

// The longest loop gap and the UI thread's busiest one during the process's first sync.
struct FirstSync {
  double blockMilliseconds = 0;
  double busyMilliseconds = 0;
};

void SyncDevicesData(benchmark::State& state) {
  service();
  QTemporaryDir dir;
  AppDatabase database(dir.filePath("cache.dll"));
  run(database.clearDevicesData());
  LoopProbe probe;
  // The process's first sync is the coldest: its first request loads Qt Network's backends,
  // tens of milliseconds on the UI thread, and its database is new. The benchmark runs this
  // function more than once (to settle the iteration count) and reports only the last run, so
  // the first sync is timed once per process, in the first run, and kept for every later one.
  static const FirstSync first = [&] {
    probe.start();
    run(database.syncDevicesData(std::nullopt, true, 0));
    probe.stop();
    return FirstSync{probe.longestMilliseconds(), probe.busiestMilliseconds()};
  }();
  state.counters["first_ui_block_ms"] = first.blockMilliseconds;
  state.counters["first_ui_busy_ms"] = first.busyMilliseconds;
  double longestBlock = first.blockMilliseconds;
  double busiestBlock = first.busyMilliseconds;
  for (auto _ : state) {
    probe.start();
    run(database.syncDevicesData(std::nullopt, true, 0));
    probe.stop();
    longestBlock = std::max(longestBlock, probe.longestMilliseconds());
    busiestBlock = std::max(busiestBlock, probe.busiestMilliseconds());
  }
  state.counters["ui_block_max_ms"] = longestBlock;
  state.counters["ui_busy_max_ms"] = busiestBlock;  // the UI thread's own work in one gap
  state.SetItemsProcessed(state.iterations() * kDevices);
  // The sync must have filled the tables, or the figures mean nothing.
  auto counting = database.select(SqlQuery{"SELECT COUNT(*) FROM devices", {}, {}});
  const SqlResult rows = QCoro::waitFor(std::move(counting));
  if (std::get<qint64>(rows.at(0).values().at(0)) != kDevices) std::abort();
}

// The whole sync first, so that in a run of every benchmark its first sync is the process's
// first request too.
BENCHMARK(SyncDevicesData)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();
BENCHMARK(HttpBytes)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();
BENCHMARK(DecodeJson)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();
BENCHMARK(DecodeRecords)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();
BENCHMARK(ReadDeviceList)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();
BENCHMARK(DatabaseReplace)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);  // the HTTP client and the database use its loop
  service();                                 // answers built once, outside the measurements
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
