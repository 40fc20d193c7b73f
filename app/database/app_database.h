#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "database/change_stream.h"
#include "database/database_schema.h"
#include "database/database_worker.h"
#include "database/device_groups_table.h"
#include "database/devices_table.h"
#include "database/sql_result.h"
#include "database/sql_statement.h"
#include "database/table_watchers.h"
#include "database/worker_call.h"

// The local SQLite database of the phones ("devices") and their groups ("device_groups"): a
// cache of the server's lists, emptied at every start and filled only from the server.
//
// A background worker owns the connection. The calls are made on the GUI thread and return
// awaitable tasks; their statements reach the worker in the order of the calls, and results,
// errors and change notices come back on the GUI thread. Nothing is opened by the constructor:
// the first statement opens the file (creating it when missing, see database_opener.h), and
// when opening fails, that statement and every later one fail with the opening's error.
//
// Change notices: every completed write (a single statement, or a batch once it is committed)
// reports the tables it wrote, and every change stream that reads one of them runs again.
//
// Created and used on the GUI thread, after the application object; destroy it only when no
// call is awaiting it (it lives as long as the process).
class AppDatabase {
 public:
  static constexpr int schemaVersion = database_schema::schemaVersion;
  // The schema's objects, in creation order, and the steps of every opening.
  static inline const QString& idxGrpName = database_schema::idxGrpName;
  static inline const QString& idxDvsName = database_schema::idxDvsName;
  static QStringList allSchemaEntities() { return database_schema::allSchemaEntities(); }
  static void migration(SqliteConnection& connection) { database_schema::migration(connection); }
  // Turns a SELECT's rows into a value; runs on the worker, so it must not touch GUI objects.
  template <typename T>
  using RowsMapper = std::function<T(const SqlResult&)>;

  // The database in "cache.dll" of the application folder.
  AppDatabase();
  // The database in `file`.
  explicit AppDatabase(QString file);
  // Runs the statements already issued, then closes the file; open streams stop.
  ~AppDatabase();
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  const QString& file() const { return _file; }

  // One SELECT with its bound parameters.
  QCoro::Task<SqlResult> select(SqlQuery query);
  template <typename T>
  QCoro::Task<T> select(SqlQuery query, RowsMapper<T> map);

  // A change stream of a SELECT: it emits when first listened to and again after every
  // completed write to one of query.tables.
  ChangeStream<SqlResult> watch(SqlQuery query) const;
  template <typename T>
  ChangeStream<T> watch(SqlQuery query, RowsMapper<T> map) const {
    return ChangeStream<T>(_watchers, std::move(query), std::move(map));
  }

  // One DELETE, INSERT or UPDATE, committed on its own; answers the number of rows changed.
  QCoro::Task<qint64> write(SqlWrite statement);
  // The statements in one transaction: all of them or none. Reported once, after the commit;
  // a failed batch is rolled back, reports nothing and fails with the statement's error.
  QCoro::Task<void> batch(std::vector<SqlWrite> statements);

  // Deletes every row of "device_groups", then of "devices", each committed and reported on its
  // own; when the first delete fails, "devices" is not touched and the error is passed on.
  QCoro::Task<void> clearDevicesData();

  const Devices devices;
  const DeviceGroups deviceGroups;

 private:
  QString _file;
  std::unique_ptr<DatabaseWorker> _worker;
  std::shared_ptr<TableWatchers> _watchers;
};

template <typename T>
QCoro::Task<T> AppDatabase::select(SqlQuery query, RowsMapper<T> map) {
  auto call = onWorker<T>(
      *_worker, [query = std::move(query), map = std::move(map)](SqliteConnection& connection) {
        return map(connection.query(query.sql, query.params));
      });
  co_return co_await call;
}
