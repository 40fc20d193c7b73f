#include "database/app_database.h"

#include <QCoreApplication>
#include <QSet>
#include <stdexcept>

#include "database/connection/native.h"
#include "database/database_error.h"
#include "database/database_opener.h"
#include "database/device_sync.h"
#include "database/written_rows.h"

AppDatabase::AppDatabase() : AppDatabase(native::databaseFile()) {}

AppDatabase::AppDatabase(QString file) : _file(std::move(file)) {
  // Results are handed to the application's event loop; without it they would never arrive.
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error("AppDatabase needs the application object");
  }
  _worker = std::make_unique<DatabaseWorker>([path = _file] { return openDeviceDatabase(path); });
  _watchers = std::make_shared<TableWatchers>(*_worker);
  _syncs = std::make_unique<DeviceSyncQueue>(
      [this](DeviceSyncRequest request) { return device_sync::run(this, std::move(request)); });
}

AppDatabase::~AppDatabase() {
  ++*_generation;  // what a sync under way would write has no tables left
  _watchers->close();
  _worker.reset();
}

QCoro::Task<SqlResult> AppDatabase::select(SqlQuery query) {
  return select<SqlResult>(std::move(query), [](const SqlResult& rows) { return rows; });
}

ChangeStream<SqlResult> AppDatabase::watch(SqlQuery query) const {
  return watch<SqlResult>(std::move(query), [](const SqlResult& rows) { return rows; });
}

QCoro::Task<qint64> AppDatabase::write(SqlWrite statement) {
  const auto watchers = _watchers;  // this object may be gone when the write completes
  const QSet<QString> changed{statement.table};
  // The awaitables are named: GCC 12 mishandles temporaries that live across a co_await.
  auto call =
      onWorker<qint64>(*_worker, [statement = std::move(statement)](SqliteConnection& connection) {
        return connection.execute(statement);
      });
  const qint64 changes = co_await call;
  watchers->tablesChanged(changed);
  co_return changes;
}

QCoro::Task<void> AppDatabase::batch(std::vector<SqlWrite> statements) {
  const auto watchers = _watchers;
  QSet<QString> changed;
  for (const SqlWrite& statement : statements) changed.insert(statement.table);
  // The device rows it inserted go to the streams with its notice, as they stand right after
  // the commit.
  using Written = std::shared_ptr<const WrittenRows>;
  auto call = onWorker<Written>(
      *_worker, [statements = std::move(statements)](SqliteConnection& connection) -> Written {
        if (statements.empty()) return nullptr;
        SqliteTransaction transaction(connection);
        for (const SqlWrite& statement : statements) {
          connection.execute(statement);
        }
        transaction.commit();
        try {
          return WrittenRows::ofBatch(statements, connection);
        } catch (const DatabaseException&) {
          return nullptr;  // committed all the same; the streams read the file
        }
      });
  const Written written = co_await call;
  if (!changed.isEmpty()) watchers->tablesChanged(changed, written);
}

QCoro::Task<void> AppDatabase::clearDevicesData() {
  ++*_generation;
  // One transaction, so that nothing of this object is used after the wait: the database may
  // be closed (at logout or shutdown) before the worker answers.
  std::vector<SqlWrite> deletes{deviceGroups.deleteAll(), devices.deleteAll()};
  auto clearing = batch(std::move(deletes));
  co_await std::move(clearing);
}
