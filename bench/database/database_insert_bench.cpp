// Inserting 20,000 device rows in one transaction: through AppDatabase (statements built from
// the records, a batch on the database worker, the change notice) beside the baseline, a plain
// prepared INSERT bound field by field from the same records on the calling thread. Both write
// to their own file with the application's journal settings (SQLite's defaults: a rollback
// journal, synchronous FULL): the baseline reads them from an AppDatabase file and takes them
// over, and stops with an error if its own connection then differs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench_smoke.h"
#include "database/app_database.h"
#include "database/database_schema.h"

namespace {

// A smoke run (bench_smoke.h) inserts fewer: the full count takes tens of seconds under the
// sanitisers.
const int kRows = bench_support::smokeRun() ? 500 : 20000;

// Rows like the server sends them: every field set, ids and names different per row.
std::vector<Device> makeDevices() {
  std::vector<Device> devices;
  devices.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const QString n = QString::number(i);
    Device d;
    d.id = QString::number(1853326449517264897LL + i);
    d.userId = "1790123456789012481";
    d.authorizedId = 0;
    d.name = "云机-" + n;
    d.code = "LM24110200" + n;
    d.groupId = QString::number(1853326449517260001LL + i % 20);
    d.type = "android";
    d.skuId = "1790000000000000101";
    d.spuId = "1790000000000000011";
    d.cloudId = "lm-pod-" + n;
    d.uphoneId = 30000 + i;
    d.accessType = 1;
    d.isAuthorizedOperate = 1;
    d.seconds = 2592000;
    d.endTime = "2026-02-14 14:21:07";
    d.mark = "备注" + n;
    d.sort = i;
    d.categoryCode = "ANDROID_12_STD";
    d.supplierCode = "lumoyun";
    d.aliasSupplierCode = "lumoyun";
    d.orderId = QString::number(1853326449500000001LL + i);
    d.orderDetailId = 1853326449500000002LL + i;
    d.authType = 0;
    d.freezeStatus = i % 7 == 0 ? 1 : 0;
    d.cloudStatus = 1;
    d.uuid = "5f1c2a9e-8b7d-4c3e-9a61-" + n.rightJustified(12, '0');
    d.nickName = "nick" + n;
    d.cityId = 440300;
    d.hasRoot = 0;
    d.now = "2026-01-20 10:00:00";
    d.categoryId = "1790000000000000003";
    d.endDateSort = i % 30;
    d.connect = 1;
    d.icon = "https://img.example.invalid/phones/android12.png";
    d.channel = "pc";
    d.serial = "LM" + n;
    d.screen = "720x1280";
    d.serveIp = "10.24.3.17";
    d.serverUrl = "wss://edge-sz1.example.invalid/ws";
    d.brixCloudPhoneDisplay = "1";
    d.price = Number(39.9);
    d.isMacro = 0;
    d.isBindIp = i % 2;
    d.shiftTime = "2025-12-01 08:30:00";
    devices.push_back(std::move(d));
  }
  return devices;
}

const std::vector<Device>& devices() {
  static const std::vector<Device> rows = makeDevices();
  return rows;
}

QCoro::Task<bool> succeeded(QCoro::Task<> task) {
  try {
    co_await task;
    co_return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    co_return false;
  }
}

void run(QCoro::Task<> task) {
  if (!QCoro::waitFor(succeeded(std::move(task)))) std::abort();
}

QCoro::Task<> insertAll(AppDatabase& database, std::vector<Device> rows) {
  auto batch = database.batch(database.devices.insertAll(std::move(rows)));
  co_await batch;
}

QCoro::Task<> clear(AppDatabase& database) {
  auto write = database.write(database.devices.deleteAll());
  co_await write;
}

void AppDatabaseInsert(benchmark::State& state) {
  QTemporaryDir dir;
  AppDatabase database(dir.filePath("cache.dll"));
  run(database.clearDevicesData());  // opens and creates the file
  for (auto _ : state) {
    // The rows are handed over as a sync hands over the list it has just built.
    state.PauseTiming();
    std::vector<Device> rows = devices();
    state.ResumeTiming();
    run(insertAll(database, std::move(rows)));
    state.PauseTiming();
    run(clear(database));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// How a connection journals its writes: the journal mode and the synchronous level.
struct Journal {
  QString mode;
  qint64 synchronous = -1;
  bool operator==(const Journal&) const = default;
};

QCoro::Task<> readJournal(AppDatabase& database, Journal& journal) {
  auto mode = database.select(SqlQuery{"PRAGMA journal_mode", {}, {}});
  journal.mode = std::get<QString>((co_await mode).at(0).values().at(0));
  auto synchronous = database.select(SqlQuery{"PRAGMA synchronous", {}, {}});
  journal.synchronous = std::get<qint64>((co_await synchronous).at(0).values().at(0));
}

// The journal settings of the application's database file, as AppDatabase opens it.
Journal applicationJournal() {
  QTemporaryDir dir;
  AppDatabase database(dir.filePath("cache.dll"));
  run(database.clearDevicesData());  // opens and creates the file
  Journal journal;
  run(readJournal(database, journal));
  return journal;
}

void check(sqlite3* db, int code) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void exec(sqlite3* db, const QString& sql) {
  check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

void bindField(sqlite3_stmt* insert, int index, const std::optional<QString>& text) {
  if (!text) {
    sqlite3_bind_null(insert, index);
  } else {
    sqlite3_bind_text16(insert, index, text->utf16(),
                        static_cast<int>(text->size() * sizeof(char16_t)), SQLITE_TRANSIENT);
  }
}
void bindField(sqlite3_stmt* insert, int index, const std::optional<qint64>& integer) {
  integer ? sqlite3_bind_int64(insert, index, *integer) : sqlite3_bind_null(insert, index);
}
void bindField(sqlite3_stmt* insert, int index, const std::optional<Number>& number) {
  number ? sqlite3_bind_double(insert, index, number->toDouble())
         : sqlite3_bind_null(insert, index);
}

Journal plainJournal(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  Journal journal;
  check(db, sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr));
  check(db, sqlite3_step(statement));
  journal.mode =
      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  check(db, sqlite3_prepare_v2(db, "PRAGMA synchronous", -1, &statement, nullptr));
  check(db, sqlite3_step(statement));
  journal.synchronous = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return journal;
}

void PlainPreparedInsert(benchmark::State& state) {
  QTemporaryDir dir;
  sqlite3* db = nullptr;
  check(db, sqlite3_open(QFile::encodeName(dir.filePath("plain.db")).constData(), &db));
  // The application's journal, so that both sides pay for the same writes to disk.
  const Journal journal = applicationJournal();
  exec(db, QStringLiteral("PRAGMA journal_mode = %1").arg(journal.mode));
  exec(db, QStringLiteral("PRAGMA synchronous = %1").arg(journal.synchronous));
  if (plainJournal(db) != journal) {
    sqlite3_close(db);
    state.SkipWithError("the baseline does not journal as the application does");
    return;
  }
  // The same table, with the same name index, as the database file has.
  exec(db, database_schema::createDevicesTable);
  exec(db, database_schema::idxDvsName);
  QStringList names;
  QStringList marks;
  for (const auto& field : Device::fields()) {
    names.append(QLatin1String(field.name));
    marks.append("?");
  }
  const QByteArray sql = QStringLiteral("INSERT INTO devices (%1) VALUES (%2)")
                             .arg(names.join(','), marks.join(','))
                             .toUtf8();
  sqlite3_stmt* insert = nullptr;
  check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr));
  for (auto _ : state) {
    exec(db, "BEGIN");
    for (const Device& device : devices()) {
      sqlite3_bind_int64(insert, 1, device.id->toLongLong());
      int index = 2;
      for (size_t f = 1; f < Device::fields().size(); ++f) {
        std::visit([&](auto member) { bindField(insert, index, device.*member); },
                   Device::fields()[f].member);
        ++index;
      }
      check(db, sqlite3_step(insert));
      sqlite3_reset(insert);
    }
    exec(db, "COMMIT");
    state.PauseTiming();
    exec(db, "DELETE FROM devices");
    state.ResumeTiming();
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(PlainPreparedInsert)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();
BENCHMARK(AppDatabaseInsert)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_support::minTime<2>)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);  // the database hands its results to its loop
  devices();                                 // built once, outside the measurements
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
