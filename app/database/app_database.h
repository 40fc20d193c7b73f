#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "database/change_stream.h"
#include "database/database_schema.h"
#include "database/database_worker.h"
#include "database/device_group_info.h"
#include "database/device_groups_table.h"
#include "database/device_queries.h"
#include "database/devices_table.h"
#include "database/sql_result.h"
#include "database/sql_statement.h"
#include "database/table_watchers.h"
#include "database/worker_call.h"

class DeviceSyncQueue;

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

  // Deletes every row of "device_groups", then of "devices", in one transaction reported once;
  // when the first delete fails, "devices" is not touched and the error is passed on. The
  // tables are cleared when a session ends: a sync under way writes nothing after it.
  QCoro::Task<void> clearDevicesData();
  // The tables' generation: it goes up whenever they are cleared and when the database closes.
  // Shared, so that work under way can still read it once the database is gone.
  std::shared_ptr<const std::uint64_t> generation() const { return _generation; }

  // --- The device lists (device_queries.cpp; the filter is explained in device_queries.h) ---

  // The devices that pass the filter, in display order: only those of `ids` when given (an
  // empty set gives none), at most `count` when it is 1 or more.
  QCoro::Task<std::vector<Device>> getOrderedDevices(std::optional<QSet<QString>> ids,
                                                     DeviceListFilter filter = {},
                                                     std::optional<qint64> count = std::nullopt);
  QCoro::Task<std::vector<Device>> getDeviceList(DeviceListFilter filter);
  // Runs again after every write to the tables the query reads.
  ChangeStream<std::vector<Device>> watchDeviceList(DeviceListFilter filter) const;

  // Every group of the service's own phones with the number of its devices whose name contains
  // the keyword; default group first, then by "grpName" or "sort" (sortType "DESC" descending),
  // then newer groups first.
  QCoro::Task<std::vector<DeviceGroupInfo>> getDeviceGroupInfoList(
      std::optional<QString> keyword, std::optional<QString> sortField = std::nullopt,
      std::optional<QString> sortType = std::nullopt);
  ChangeStream<std::vector<DeviceGroupInfo>> watchDeviceGroupInfoList(
      std::optional<QString> keyword, std::optional<QString> sortField = std::nullopt,
      std::optional<QString> sortType = std::nullopt) const;

  // --- Sync from the server (device_sync.h) ---

  // Replaces the groups (all, or the one of `groupId`) and with `withDetail` their devices by
  // the server's lists; `withScheduledTaskStatus` goes with the device request. Syncs run one
  // at a time. A failed or refused answer changes nothing and shows "获取云机数据失败". A sync
  // whose requests went out before the tables were cleared (its session ended) writes nothing
  // and shows nothing: its answers are the lists of an account that has left.
  QCoro::Task<void> syncDevicesData(std::optional<QString> groupId, bool withDetail,
                                    std::optional<qint64> withScheduledTaskStatus = std::nullopt);

  // --- The user's own order (device_ordering.cpp) ---

  // Sets the sort column of each listed row to its 1-based position, in one transaction.
  QCoro::Task<void> saveLocalDevicesOrder(std::vector<Device> ordered);
  QCoro::Task<void> saveLocalDeviceGroupsOrder(std::vector<DeviceGroup> ordered);
  // Sends the custom order of the groups and then of the devices, each only when its flag is
  // set and more than one row has a sort, under the loading overlay "正在保存自定义排序...".
  // True with the toast "自定义排序排序保存成功"; false with a failure toast of the error's
  // message when a request fails or is refused (the devices' order is then not sent).
  QCoro::Task<bool> saveServerDeviceListOrder(bool deviceReordered, bool groupReordered);

  const Devices devices;
  const DeviceGroups deviceGroups;

 private:
  QString _file;
  std::unique_ptr<DatabaseWorker> _worker;
  std::shared_ptr<TableWatchers> _watchers;
  std::unique_ptr<DeviceSyncQueue> _syncs;
  std::shared_ptr<std::uint64_t> _generation = std::make_shared<std::uint64_t>(0);
};

template <typename T>
QCoro::Task<T> AppDatabase::select(SqlQuery query, RowsMapper<T> map) {
  auto call = onWorker<T>(
      *_worker, [query = std::move(query), map = std::move(map)](SqliteConnection& connection) {
        return map(connection.query(query.sql, query.params));
      });
  co_return co_await call;
}
