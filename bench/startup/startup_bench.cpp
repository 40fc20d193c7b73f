// The client's start-up as a user meets it, each run a fresh process (startup_probe, composed
// like the runner and loading the built data/app.so) in fresh application, runtime and key
// folders, timed from just before the process is spawned:
//   StartupToLoginDialog  a new user: an empty application folder whose config.ini names the
//                         loopback service; until the login dialog's first paint;
//   StartupToDevicePage   a returning user: remember-me on, a stored token and 1,000 phones in
//                         "cache.dll"; the automatic login and the first sync answered by the
//                         loopback fake with 1,000 phones; until a phone's row is painted on the
//                         device page with no loading overlay up.
// Each reports the median, the fastest and the slowest run (target_*_ms), and the median time of
// each step of the start on the way (the probe's marks: main, application, window_created,
// window_shown, home_paint, loading_shown, loading_closed, ...), so a slow start shows where its
// time goes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_smoke.h"
#include "commons/global.h"
#include "commons/network/model/devices_list_response.h"
#include "commons/network/model/group_response.h"
#include "database/app_database.h"
#include "fake_service.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_adapter.h"
#include "store.h"

extern char** environ;

namespace {

constexpr int kPhones = 1000;
constexpr int kGroups = 20;
constexpr int kRuns = 7;
const char* const kAccount = "13800000002";
const char* const kToken = "tok-startup-bench";

std::string groupId(int g) { return std::to_string(1853326449517260001LL + g); }

Json groupList() {
  Json groups = Json::array();
  for (int g = 0; g < kGroups; ++g) {
    groups.push_back(Json{{"id", groupId(g)},
                          {"name", "分组-" + std::to_string(g)},
                          {"userId", "1790123456789012481"},
                          {"parentId", 0},
                          {"sort", g},
                          {"status", 1},
                          {"supplierCode", "lumoyun"},
                          {"isDefault", g == 0 ? 1 : 0},
                          {"userProductCount", kPhones / kGroups}});
  }
  return groups;
}

// Phones as the service lists them, far from expiring (no reminder opens over the page).
Json phoneList() {
  Json phones = Json::array();
  for (int i = 0; i < kPhones; ++i) {
    const std::string n = std::to_string(i);
    phones.push_back(Json{{"createTime", "2025-11-02 14:21:07"},
                          {"id", std::to_string(1853326449517264897LL + i)},
                          {"userId", "1790123456789012481"},
                          {"name", "云机-" + n},
                          {"code", "LM24110200" + n},
                          {"groupId", groupId(i % kGroups)},
                          {"type", "android"},
                          {"cloudId", "lm-pod-" + n},
                          {"uphoneId", 30000 + i},
                          {"accessType", 1},
                          {"status", 1},
                          {"seconds", 2592000},
                          {"endTime", "2099-02-14 14:21:07"},
                          {"sort", i},
                          {"supplierCode", "lumoyun"},
                          {"freezeStatus", 0},
                          {"cloudStatus", 1},
                          {"uuid", "5f1c2a9e-8b7d-4c3e-9a61-" + n},
                          {"endDateSort", i % 30},
                          {"connect", 1},
                          {"screen", "720x1280"},
                          {"isBindIp", i % 2}});
  }
  return phones;
}

// When each route of the loopback service was last asked (CLOCK_MONOTONIC), for the timeline.
std::mutex arrivalsMutex;
std::map<std::string, qint64> arrivals;

qint64 monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Routes that the service does not answer here: each one is a failure (and an error logged with
// its stack) that the real service would not cause, so a run that meets one is reported.
std::atomic<int> unanswered{0};

// Answers a route with a fixed reply and notes when it was asked.
void answer(fake_service::FakeService& server, const std::string& path, fake_service::Reply reply,
            const std::string& method = "GET") {
  server.route(method, path, [path, reply](const fake_service::RecordedRequest&) {
    const std::lock_guard lock(arrivalsMutex);
    arrivals[path] = monotonicNs();
    return reply;
  });
}

// The loopback service of both starts, answering the automatic login and the sync.
fake_service::FakeService& service() {
  static fake_service::FakeService* instance = [] {
    auto* server = new fake_service::FakeService();
    answer(*server, "/api/user/info",
           fake_service::Reply::envelope(200, {{"mobile", kAccount}, {"userNick", "小王"}}));
    answer(*server, "/api/mobileGroup/list", fake_service::Reply::envelope(200, groupList()));
    answer(*server, "/api/userProduct/rewShiftList",
           fake_service::Reply::envelope(200, phoneList()));
    // After the login: the running promotions (none).
    answer(*server, "/api/sys/activity/v2/queryPictureList",
           fake_service::Reply::envelope(200, Json::array()), "POST");
    server->fallback([](const fake_service::RecordedRequest& request) {
      std::fprintf(stderr, "unanswered: %s %s\n", request.method.c_str(), request.path.c_str());
      ++unanswered;
      return fake_service::Reply::envelope(404, nullptr, "not found");
    });
    server->start();
    return server;
  }();
  return *instance;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::abort();
  }
}

// The folders of one start: the application folder as an installation has it (the
// device-information library beside the client, config.ini naming the service), the runtime
// folder and the data-protection key's folder.
struct StartFolders {
  QTemporaryDir app;
  QTemporaryDir runtime;
  QTemporaryDir keys;

  StartFolders() {
    if (!app.isValid() || !runtime.isValid() || !keys.isValid()) std::abort();
    // VEYRA_BENCH_KEEP_FOLDERS=1 leaves the application folders (logs, settings) for a look.
    if (qEnvironmentVariableIntValue("VEYRA_BENCH_KEEP_FOLDERS") == 1) {
      app.setAutoRemove(false);
      std::fprintf(stderr, "application folder: %s\n", qPrintable(app.path()));
    }
    writeFile(app.filePath(QStringLiteral("config.ini")),
              "[Common]\napiBase=" + QByteArray::fromStdString(service().baseUrl()) + "\n");
  }
};

template <typename Row, typename Data>
std::vector<Row> rowsOf(const std::vector<Data>& records) {
  std::vector<Row> rows;
  rows.reserve(records.size());
  for (const Data& record : records) rows.push_back(Row::fromJson(record.toJson()));
  return rows;
}

QCoro::Task<void> writePhones(AppDatabase* database) {
  const Json groups = Json{{"code", 200}, {"data", groupList()}};
  const Json phones = Json{{"code", 200}, {"data", phoneList()}};
  std::vector<SqlWrite> writes;
  for (auto& write :
       database->deviceGroups.insertAll(rowsOf<DeviceGroup>(*GroupResponse::fromJson(groups).data)))
    writes.push_back(std::move(write));
  for (auto& write :
       database->devices.insertAll(rowsOf<Device>(*DevicesListResponse::fromJson(phones).data)))
    writes.push_back(std::move(write));
  auto batch = database->batch(std::move(writes));
  co_await std::move(batch);
}

// A returning user's folder: the settings box with remember-me and the last login's token
// (sealed with the run's own key), and the phones of the last session in "cache.dll".
void seedReturningUser(const StartFolders& folders) {
  const QByteArray keyFolder = QFile::encodeName(folders.keys.path());
  qputenv("VEYRA_PROTECT_DIR", keyFolder);
  {
    kvstore::Store store(folders.app.path().toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    auto box = store.openBox<PersistentData>("cache");
    box->put("persistentData",
             std::make_shared<PersistentData>(PersistentData::Fields{
                 .rememberMe = true,
                 .loginList = std::make_shared<TextMap>(
                     TextMap{{QString::fromUtf8(kAccount), QString::fromUtf8(kToken)}})}));
    box->flush();
  }
  qunsetenv("VEYRA_PROTECT_DIR");
  AppDatabase database(folders.app.filePath(QStringLiteral("cache.dll")));
  if (!QCoro::waitFor([](AppDatabase* db) -> QCoro::Task<bool> {
        try {
          auto clearing = db->clearDevicesData();  // opens and creates the file
          co_await std::move(clearing);
          auto writing = writePhones(db);
          co_await std::move(writing);
          co_return true;
        } catch (const std::exception& error) {
          std::fprintf(stderr, "seeding cache.dll failed: %s\n", error.what());
          co_return false;
        }
      }(&database))) {
    std::abort();
  }
}

// Starts the probe in the folders and waits for it; its marks, or an "error" entry.
nlohmann::json runProbe(const char* mode, const StartFolders& folders) {
  const std::string result = folders.runtime.filePath(QStringLiteral("startup.json")).toStdString();
  std::map<std::string, std::string> overrides = {
      {"VEYRA_APP_DIR", folders.app.path().toStdString()},
      {"XDG_RUNTIME_DIR", folders.runtime.path().toStdString()},
      {"VEYRA_PROTECT_DIR", folders.keys.path().toStdString()},
      {"QT_QPA_PLATFORM", "offscreen"},
  };
  std::vector<std::string> entries;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (!overrides.contains(entry.substr(0, entry.find('=')))) entries.push_back(entry);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  const std::size_t origin = entries.size();
  entries.emplace_back();
  std::vector<char*> environment;
  for (auto& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  std::string program = VEYRA_BENCH_PROBE;
  std::string modeArgument = mode;
  std::string resultArgument = result;
  char* argv[] = {program.data(), modeArgument.data(), resultArgument.data(), nullptr};

  {
    const std::lock_guard lock(arrivalsMutex);
    arrivals.clear();
  }
  const qint64 originNs = monotonicNs();
  entries[origin] = "VEYRA_BENCH_ORIGIN_NS=" + std::to_string(originNs);
  environment[origin] = entries[origin].data();
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0) {
    return {{"error", "cannot start " + program}};
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {{"error", "the probe was lost"}};
  }
  QFile file(QString::fromStdString(result));
  if (!file.open(QIODevice::ReadOnly)) {
    return {{"error", "the probe ended with status " + std::to_string(status) + " and no result"}};
  }
  nlohmann::json marks = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  if (!marks.is_object()) return marks;
  // The service's side: when the probe's requests arrived ("asked" and the route's last part).
  const std::lock_guard lock(arrivalsMutex);
  for (const auto& [path, at] : arrivals) {
    marks["asked_" + path.substr(path.rfind('/') + 1)] = double(at - originNs) / 1e6;
  }
  return marks;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void runStarts(benchmark::State& state, const char* mode, bool returningUser) {
  std::vector<double> targets;
  std::map<std::string, std::vector<double>> marks;
  for (auto _ : state) {
    // The folders are made and seeded outside the measured time (the clock is the manual one).
    StartFolders folders;
    if (returningUser) seedReturningUser(folders);
    const std::size_t requestsBefore = service().requestCount();
    const nlohmann::json result = runProbe(mode, folders);
    if (!result.is_object() || result.contains("error") || !result.contains("target")) {
      state.SkipWithError(result.is_object() && result.contains("error")
                              ? result["error"].get<std::string>().c_str()
                              : "the probe wrote no result");
      return;
    }
    const double target = result["target"].get<double>();
    state.SetIterationTime(target / 1000);
    targets.push_back(target);
    for (const auto& [name, value] : result.items()) {
      if (value.is_number() && name != "target") marks[name].push_back(value.get<double>());
    }
    if (unanswered != 0) {
      state.SkipWithError("the start asked the service for a route it does not answer");
      return;
    }
    // The returning user's start must have logged in and synced over the loopback service.
    if (returningUser && service().requestCount() < requestsBefore + 3) {
      state.SkipWithError("the automatic login did not reach the service");
      return;
    }
  }
  state.counters["target_median_ms"] = median(targets);
  state.counters["target_min_ms"] = *std::min_element(targets.begin(), targets.end());
  state.counters["target_max_ms"] = *std::max_element(targets.begin(), targets.end());
  for (const auto& [name, values] : marks) {
    if (values.size() == targets.size()) state.counters[name + "_ms"] = median(values);
  }
}

void StartupToLoginDialog(benchmark::State& state) { runStarts(state, "login", false); }
void StartupToDevicePage(benchmark::State& state) { runStarts(state, "devices", true); }

BENCHMARK(StartupToLoginDialog)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::iterations<kRuns>)
    ->UseManualTime();
BENCHMARK(StartupToDevicePage)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::iterations<kRuns>)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);  // seeding the database uses its loop
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  service();  // answers built once, outside the measurements
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
