// The device database file: creation, version handling, damaged files, how rows are stored and
// read back, clearing, batches and the order of statements. Real files, real worker thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <random>

#include "commons/executable_folder.h"
#include "database/app_database.h"
#include "database/database_error.h"
#include "database_test_support.h"

namespace {

using storage_test::await;
using storage_test::fixture;
using storage_test::RawSqlite;

// Compared character by character with sqlite_master, where SQLite keeps the text of the CREATE
// statement, so spacing and quotes count as well.
const char* const kCreateDevices =
    R"(CREATE TABLE "devices" ("id" INTEGER NOT NULL,"userId" INTEGER,"authorizedId" INTEGER,)"
    R"("name" TEXT,"code" TEXT,"groupId" INTEGER,"type" TEXT,"spuId" TEXT,"skuId" INTEGER,)"
    R"("cloudId" TEXT,"uphoneId" INTEGER,"accessType" INTEGER,"isAuthorizedOperate" INTEGER,)"
    R"("seconds" INTEGER,"endTime" TEXT,"mark" TEXT,"sort" INTEGER,"categoryCode" TEXT,)"
    R"("supplierCode" TEXT,"aliasSupplierCode" TEXT,"orderId" INTEGER,"orderDetailId" INTEGER,)"
    R"("authType" INTEGER,"freezeStatus" INTEGER,"cloudStatus" INTEGER,"uuid" TEXT,)"
    R"("nickName" TEXT,"cityId" INTEGER,"hasRoot" INTEGER,"now" TEXT,"categoryId" INTEGER,)"
    R"("endDateSort" INTEGER,"connect" INTEGER,"icon" TEXT,"channel" TEXT,"serial" TEXT,)"
    R"("screen" TEXT,"serveIp" TEXT,"serverUrl" TEXT,"brixCloudPhoneDisplay" TEXT,"price" REAL,)"
    R"("isMacro" INTEGER,"isBindIp" INTEGER,"shiftTime" TEXT,PRIMARY KEY ("id")))";

// GoogleTest makes a new fixture object for each test, so each starts with an empty folder.
// Databases local to a test body are closed before the folder is removed.
class DeviceDatabase : public testing::Test {
 protected:
  QString path() const { return _dir.filePath("cache.dll"); }

  // Sets few fields and leaves the rest null. The id is taken as it stands; whether it is valid
  // shows only when a statement is built from the device.
  static Device device(const QString& id, const QString& name = "phone") {
    Device d;
    d.id = id;
    d.name = name;
    d.supplierCode = "lumoyun";
    return d;
  }

  static SqlQuery count(const char* table) {
    // A table name cannot be a bound parameter in SQL, so it is put into the text.
    return SqlQuery{QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table), {}, {table}};
  }

  qint64 rows(AppDatabase& database, const char* table) {
    const SqlResult result = await(database.select(count(table)));
    return std::get<qint64>(result.at(0).values().at(0));
  }

  // Rows come in numeric order of their ids, since the key column is an INTEGER; tests compare
  // whole lists on that basis.
  static std::vector<Device> allDevices(AppDatabase& database) {
    return await(database.select<std::vector<Device>>(
        SqlQuery{"SELECT * FROM devices ORDER BY id", {}, {"devices"}},
        [](const SqlResult& rows) { return Devices::mapAll(rows); }));
  }

  QTemporaryDir _dir;
};

TEST_F(DeviceDatabase, NewFileInTheApplicationFolderHasTheSchema) {
  const QString file = executableFolder() + "cache.dll";
  // This database lies beside the test program and not in the temporary folder, so one left by an
  // earlier run has to go first.
  QFile::remove(file);
  {
    AppDatabase database;
    EXPECT_EQ(database.file(), file);
    EXPECT_FALSE(QFile::exists(file)) << "nothing is opened before the first statement";
    // Any statement would do: the first one opens the file and, as it is missing, creates it with
    // the schema.
    await(database.clearDevicesData());
    EXPECT_TRUE(QFile::exists(file));
  }
  // The block above has closed the database, so the file is read in its finished state through a
  // separate connection.
  RawSqlite raw(file);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), 3);
  EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'devices'"), kCreateDevices);
  EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'idx-grp-name'"),
            R"(CREATE INDEX "idx-grp-name" ON device_groups (name COLLATE NOCASE ASC))");
  EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'idx-dvs-name'"),
            R"(CREATE INDEX "idx-dvs-name" ON devices (name COLLATE NOCASE ASC))");
  EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'device_groups'"),
            R"(CREATE TABLE "device_groups" ("id" TEXT NOT NULL, "name" TEXT, )"
            R"("sort" INTEGER DEFAULT 0, "userId" INTEGER, "parentId" INTEGER, )"
            R"("supplierCode" TEXT, "categoryId" INTEGER, "isDefault" INTEGER, )"
            R"("userProducts" TEXT, "userProductCount" INTEGER, "createTime" TEXT, )"
            R"("updateTime" TEXT, "status" INTEGER DEFAULT 1, PRIMARY KEY(id)))");
  // Two tables, two indexes and the key index of device_groups (the key of devices is its
  // row id and needs none).
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master"), 5);
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "delete");
}

// The first block makes a valid file with one row in each table. It is then altered and opened
// again, to show that a file of the current version keeps its schema, rows and journal mode.
TEST_F(DeviceDatabase, VersionThreeFileIsOnlyOpenedThenCleared) {
  {
    AppDatabase database(path());
    await(database.write(database.deviceGroups.insert(DeviceGroup::fromJson(
        nlohmann::ordered_json{{"id", "g1"}, {"name", "组"}, {"supplierCode", "lumoyun"}}))));
    await(database.write(database.devices.insert(device("1"))));
  }
  std::string schemaBefore;
  {
    // A mark that any re-creation would undo: the file loses its name index of devices.
    RawSqlite raw(path());
    raw.exec(R"(DROP INDEX "idx-dvs-name")");
    // Joins the name and text of every schema entry into one string, so any added, dropped or
    // changed entry shows in a single comparison.
    schemaBefore = raw.text("SELECT group_concat(name || ':' || sql, '|') FROM sqlite_master");
  }
  // The header's file-format bytes (18, 19: 1 for the rollback journal, 2 for WAL).
  const QByteArray header = storage_test::fileBytes(path()).mid(18, 2);
  AppDatabase database(path());
  // Opening waits for the first statement, so it is this query that opens the altered file.
  EXPECT_EQ(rows(database, "devices"), 1);
  EXPECT_EQ(rows(database, "device_groups"), 1);
  EXPECT_EQ(storage_test::fileBytes(path()).mid(18, 2), header);
  EXPECT_FALSE(QFile::exists(path() + "-wal"));
  EXPECT_FALSE(QFile::exists(path() + "-shm"));
  {
    RawSqlite raw(path());
    EXPECT_EQ(raw.text("SELECT group_concat(name || ':' || sql, '|') FROM sqlite_master"),
              schemaBefore);
    EXPECT_EQ(raw.integer("PRAGMA user_version"), 3);
  }
  await(database.clearDevicesData());
  EXPECT_EQ(rows(database, "devices"), 0);
  EXPECT_EQ(rows(database, "device_groups"), 0);
  await(database.clearDevicesData());  // clearing empty tables succeeds
}

TEST_F(DeviceDatabase, OtherSchemaVersionFailsEveryCallAndLeavesTheFileAlone) {
  // One version below and one above the supported 3, so neither an upgrade nor a downgrade may be
  // attempted.
  for (const int version : {2, 4}) {
    SCOPED_TRACE(version);
    QFile::remove(path());
    {
      RawSqlite raw(path());
      raw.exec("CREATE TABLE devices (id INTEGER PRIMARY KEY, name TEXT)");
      raw.exec("INSERT INTO devices VALUES (1, 'old')");
      raw.exec("PRAGMA user_version = " + std::to_string(version));
    }
    // Taken after the raw connection has closed, so the bytes include the version just set.
    const QByteArray before = storage_test::fileBytes(path());
    {
      AppDatabase database(path());
      QString first;
      try {
        await(database.clearDevicesData());
        ADD_FAILURE() << "opened a file of version " << version;
      } catch (const DatabaseException& error) {
        first = error.message();
      }
      EXPECT_TRUE(first.contains(QString("schema version %1").arg(version))) << first.toStdString();
      try {
        await(database.select(count("devices")));
        ADD_FAILURE() << "a later call succeeded";
      } catch (const DatabaseException& error) {
        // The same message again shows that the refusal lasts: a later call does not get through
        // to the file.
        EXPECT_EQ(error.message(), first);
      }
    }
    EXPECT_EQ(storage_test::fileBytes(path()), before);
    EXPECT_FALSE(QFile::exists(path() + "-wal"));
    EXPECT_FALSE(QFile::exists(path() + "-shm"));
  }
}

TEST_F(DeviceDatabase, DamagedFileIsReplacedWithOneLogEntry) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  QByteArray noise(8192, '\0');
  for (auto& byte : noise) byte = static_cast<char>(random());
  QByteArray badSchema;
  {
    // A real database whose schema page is then overwritten.
    const QString source = _dir.filePath("source.db");
    {
      RawSqlite raw(source);
      raw.exec("CREATE TABLE t (a INTEGER, b TEXT)");
      raw.exec("INSERT INTO t VALUES (1, 'x')");
    }
    badSchema = storage_test::fileBytes(source);
    // The first 100 bytes are SQLite's file header and stay intact. The file therefore still looks
    // like a database, and the damage shows only when the schema is read, unlike the random bytes,
    // which fail at the header.
    for (int i = 100; i < badSchema.size(); ++i) badSchema[i] = static_cast<char>(random());
  }
  const std::pair<const char*, QByteArray> cases[] = {{"random bytes", noise},
                                                      {"damaged schema", badSchema}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    QFile::remove(path());
    // Stale side files lie next to the damaged one, so the test also covers a replacement made
    // while leftovers of the old database are present.
    for (const auto& [suffix, content] :
         {std::pair{"", bytes}, {"-wal", QByteArray("stale wal")}, {"-shm", noise.left(100)}}) {
      QFile file(path() + suffix);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    // The log is shared by both cases, so each one checks the increase and not the total.
    const int entriesBefore = storage_test::logEntries("Device database unreadable, created anew");
    {
      AppDatabase database(path());
      await(database.clearDevicesData());
      await(database.write(database.devices.insert(device("5"))));
      EXPECT_EQ(rows(database, "devices"), 1);
    }
    EXPECT_EQ(storage_test::logEntries("Device database unreadable, created anew"),
              entriesBefore + 1);
    // The replacement has to be a complete new database, with version and schema, and not merely a
    // file that accepts a row.
    RawSqlite raw(path());
    EXPECT_EQ(raw.integer("PRAGMA user_version"), 3);
    EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'devices'"), kCreateDevices);
  }
}

// The folder is missing, not just the file. SQLite does not create folders, and the last check
// makes sure that the database class does not either.
TEST_F(DeviceDatabase, FileThatCannotBeCreatedFailsWithoutTouchingAnything) {
  AppDatabase database(_dir.filePath("missing-folder/cache.dll"));
  try {
    await(database.clearDevicesData());
    ADD_FAILURE() << "opened a file in a missing folder";
  } catch (const DatabaseException& error) {
    EXPECT_EQ(error.primaryCode(), SQLITE_CANTOPEN) << error.what();
  }
  EXPECT_FALSE(QDir(_dir.filePath("missing-folder")).exists());
}

TEST_F(DeviceDatabase, OnlyCanonicalIntegerTextsAreDeviceIds) {
  AppDatabase database(path());
  // Includes both ends of the signed 64-bit range, which an INTEGER key can just hold.
  const char* accepted[] = {"123", "0", "-5", "9223372036854775807", "-9223372036854775808"};
  for (const char* id : accepted) {
    await(database.write(database.devices.insert(device(id))));
  }
  RawSqlite raw(path());
  EXPECT_EQ(raw.text("SELECT typeof(id) FROM devices WHERE id = 123"), "integer");
  QStringList readBack;
  for (const Device& d : allDevices(database)) readBack.append(*d.id);
  // Numeric order, smallest first. The texts are the same as those inserted, which is what limits
  // ids to canonical forms.
  EXPECT_EQ(readBack,
            QStringList({"-9223372036854775808", "-5", "0", "123", "9223372036854775807"}));

  // Many of these would convert to a number but not come back as the same text: "0123" would be
  // read as "123" and "-0" as "0". "9223372036854775808" is one more than the largest 64-bit
  // value.
  const std::optional<QString> refused[] = {"abc",
                                            "1e3",
                                            " 123",
                                            "123 ",
                                            "123.0",
                                            "",
                                            "-0",
                                            "0123",
                                            "+1",
                                            "-",
                                            "9223372036854775808",
                                            "0x10",
                                            std::nullopt};
  for (const auto& id : refused) {
    SCOPED_TRACE(id.value_or("<null>").toStdString());
    Device d = device("1");
    d.id = id;
    try {
      // Nothing is awaited here: the id is checked while the statement is being built, so the
      // exception comes straight from insert and no write reaches the worker.
      database.devices.insert(d);
      ADD_FAILURE() << "accepted";
    } catch (const DatabaseException& error) {
      EXPECT_EQ(error.primaryCode(), SQLITE_MISMATCH);
      EXPECT_TRUE(error.message().startsWith("device id ")) << error.what();
    }
    EXPECT_THROW(database.devices.update(d), DatabaseException);
  }
  // The five accepted ids are still the only rows.
  EXPECT_EQ(rows(database, "devices"), 5);
}

TEST_F(DeviceDatabase, AListWithARefusedIdIsRefusedWhole) {
  AppDatabase database(path());
  // Rows with different sets of null fields, so different statements within one batch.
  Device full = Device::fromJson(fixture("device_data.json"));
  full.id = "10";
  Device sparse = device("12");
  sparse.price = Number(qint64(3));
  for (const char* refused : {"1e3", " 11", "007"}) {
    // The refused device stands between two valid ones. insertAll throws before it returns any
    // statement, so there is nothing that could be written in part.
    EXPECT_THROW(database.devices.insertAll({full, device(refused), sparse}), DatabaseException)
        << refused;
  }
  const auto writes = database.devices.insertAll({full, sparse, device("13")});
  EXPECT_EQ(writes.size(), 3u);
  await(database.batch(writes));
  // The price column is REAL, so the integer 3 is read back as 3.0.
  sparse.price = Number(3.0);
  // Exactly the three devices of the accepted list, ordered by id: 10, 12, 13. The refused lists
  // left no row behind.
  EXPECT_EQ(allDevices(database), (std::vector<Device>{full, sparse, device("13")}));
}

TEST_F(DeviceDatabase, ServerRecordsRoundTripThroughTheTables) {
  AppDatabase database(path());
  const Device original = Device::fromJson(fixture("device_data.json"));
  const DeviceGroup group = DeviceGroup::fromJson(fixture("group_data.json"));
  // One batch may write to both tables.
  await(database.batch({database.devices.insert(original), database.deviceGroups.insert(group)}));

  const std::vector<Device> devices = allDevices(database);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0], original) << devices[0].toString().toStdString();
  const auto groups = await(database.select<std::vector<DeviceGroup>>(
      SqlQuery{"SELECT * FROM device_groups", {}, {"device_groups"}},
      [](const SqlResult& rows) { return DeviceGroups::mapAll(rows); }));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], group);

  // Text ids in INTEGER columns are stored as numbers and read back as the same text.
  RawSqlite raw(path());
  // The three type names are joined without a separator, hence the run-together text expected
  // here.
  EXPECT_EQ(raw.text("SELECT typeof(groupId) || typeof(userId) || typeof(orderId) FROM devices"),
            "integerintegerinteger");
  EXPECT_EQ(raw.text("SELECT typeof(userId) FROM device_groups"), "integer");
  // The id column of groups is TEXT, unlike that of devices, so a group id need not be a number.
  EXPECT_EQ(raw.text("SELECT typeof(id) FROM device_groups"), "text");
}

TEST_F(DeviceDatabase, StoredNumbersReadBackAsTheFieldTypes) {
  AppDatabase database(path());
  Device priced = device("7");
  // An integer goes into a REAL column: 5 comes back as the floating-point 5.0. The checks below
  // expect it to equal the original and to have the same hash, so a device does not seem changed
  // just because it was stored.
  priced.price = Number(qint64(5));
  await(database.write(database.devices.insert(priced)));
  // A groupId cell holding an integer, as another writer may have left it.
  await(database.write(SqlWrite{
      "INSERT INTO devices (id, groupId) VALUES (?, ?)", {qint64(8), qint64(42)}, "devices"}));
  const std::vector<Device> devices = allDevices(database);
  ASSERT_EQ(devices.size(), 2u);
  ASSERT_TRUE(devices[0].price.has_value());
  EXPECT_FALSE(devices[0].price->isInteger());
  EXPECT_EQ(devices[0].price->toString(), "5.0");
  EXPECT_EQ(devices[0], priced);
  EXPECT_EQ(devices[0].hashCode(), priced.hashCode());
  // The second row is the one with id 8. Its integer 42 has to become text, as groupId is a text
  // field of Device.
  EXPECT_EQ(devices[1].groupId, "42");
}

TEST_F(DeviceDatabase, GroupWithoutSortAndStatusGetsTheDefaults) {
  AppDatabase database(path());
  // "sort" is null and "status" is absent, and both have to end up with the column defaults.
  // SQLite applies a DEFAULT only to a column that the INSERT leaves out; a NULL bound to it would
  // be stored as NULL.
  await(database.write(database.deviceGroups.insert(
      DeviceGroup::fromJson(nlohmann::ordered_json{{"id", "g"}, {"sort", nullptr}}))));
  const auto groups = await(database.select<std::vector<DeviceGroup>>(
      SqlQuery{"SELECT * FROM device_groups", {}, {"device_groups"}},
      [](const SqlResult& rows) { return DeviceGroups::mapAll(rows); }));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].sort, 0);
  EXPECT_EQ(groups[0].status, 1);
}

TEST_F(DeviceDatabase, UpdateChangesOnlyTheColumnsThatAreSet) {
  AppDatabase database(path());
  Device full = Device::fromJson(fixture("device_data.json"));
  await(database.write(database.devices.insert(full)));
  // Holds only the id and the sort value. Its null fields mean "leave as it is", not "set to
  // NULL", so the row's other columns have to survive the update.
  const Device order =
      Device::fromJson(nlohmann::ordered_json{{"id", full.id->toStdString()}, {"sort", 1}});
  EXPECT_EQ(await(database.write(database.devices.update(order))), 1);
  full.sort = 1;
  EXPECT_EQ(allDevices(database), std::vector<Device>{full});
  // A write answers with the number of rows it changed. An update for an unknown id changes 0 rows
  // and is no error.
  EXPECT_EQ(await(database.write(database.devices.update(device("999")))), 0);
}

TEST_F(DeviceDatabase, FailedBatchLeavesNoRowAndReportsTheError) {
  AppDatabase database(path());
  await(database.write(database.devices.insert(device("1"))));
  // The third insert repeats id 2 and breaks the primary key. By then 2 and 3 have been inserted,
  // so only a rollback of the whole batch brings the count back to 1.
  EXPECT_THROW(await(database.batch({database.devices.insert(device("2")),
                                     database.devices.insert(device("3")),
                                     database.devices.insert(device("2"))})),
               DatabaseException);
  EXPECT_EQ(rows(database, "devices"), 1);
  await(database.batch({}));  // an empty batch is no error
}

// Rows of a bulk insert that note the thread they are freed on.
class ThreadNotingRows : public RowParameters {
 public:
  // The atomic is held by plain pointer and written in the destructor, so it has to outlive every
  // reference to this object.
  ThreadNotingRows(std::shared_ptr<const RowParameters> inner, std::atomic<QThread*>* freedOn)
      : _inner(std::move(inner)), _freedOn(freedOn) {}
  // Runs on whichever thread drops the last shared reference, which is the thing the test wants to
  // know.
  ~ThreadNotingRows() override { *_freedOn = QThread::currentThread(); }
  void bind(std::size_t row, ParameterSink& sink) const override { _inner->bind(row, sink); }

 private:
  std::shared_ptr<const RowParameters> _inner;
  std::atomic<QThread*>* _freedOn;
};

TEST_F(DeviceDatabase, ABatchsRowsAreFreedOnTheWorkerNeverOnTheGuiThread) {
  // Ten thousand rows take milliseconds to free: the worker that wrote them lets go of them.
  AppDatabase database(path());
  std::vector<SqlWrite> writes = database.devices.insertAll({device("1"), device("2")});
  std::atomic<QThread*> freedOn = nullptr;
  // Wraps the rows object of the first write and gives it to both writes. The later count of 2
  // shows that each still binds its own row through it.
  auto noting = std::make_shared<const ThreadNotingRows>(writes.front().rows, &freedOn);
  for (SqlWrite& write : writes) write.rows = noting;
  // The test's own reference has to go, or the last release would happen here on the GUI thread.
  noting.reset();
  // Moved for the same reason: a copy left in writes would keep the rows alive until the test
  // ends.
  await(database.batch(std::move(writes)));
  EXPECT_EQ(rows(database, "devices"), 2);
  // The worker may let go just after it has answered.
  QDeadlineTimer limit(20'000);
  while (freedOn.load() == nullptr && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // A null pointer also differs from the current thread, so the check below would pass without
  // this one even if the rows were never freed.
  ASSERT_NE(freedOn.load(), nullptr);
  EXPECT_NE(freedOn.load(), QThread::currentThread());
}

TEST_F(DeviceDatabase, FailedGroupDeleteLeavesDevicesUntouched) {
  {
    AppDatabase database(path());
    await(database.write(database.devices.insert(device("1"))));
  }
  {
    RawSqlite raw(path());
    // A row trigger fires once per deleted row, so the group inserted below is needed for the
    // delete to fail at all.
    raw.exec(
        "CREATE TRIGGER keep BEFORE DELETE ON device_groups "
        "BEGIN SELECT RAISE(ABORT, 'groups are kept'); END");
    raw.exec("INSERT INTO device_groups (id) VALUES ('g')");
  }
  // The file still has version 3, so it is opened as it is, trigger included.
  AppDatabase database(path());
  try {
    await(database.clearDevicesData());
    ADD_FAILURE() << "the failed delete was not passed on";
  } catch (const DatabaseException& error) {
    EXPECT_TRUE(QString(error.what()).contains("groups are kept")) << error.what();
  }
  // Both tables keep their row: clearing is all or nothing, whichever table is emptied first.
  EXPECT_EQ(rows(database, "devices"), 1);
  EXPECT_EQ(rows(database, "device_groups"), 1);
}

TEST_F(DeviceDatabase, StatementsRunInCallOrderAndAnswerOnTheGuiThread) {
  AppDatabase database(path());
  QThread* const gui = QThread::currentThread();
  std::vector<int> finished;
  std::vector<bool> onGui;
  // Notes the order of the answers and the thread each arrives on; appending without a lock relies
  // on all of them coming on the GUI thread.
  auto track = [&](int step) {
    finished.push_back(step);
    onGui.push_back(QThread::currentThread() == gui);
  };
  // Issued back to back, nothing awaited in between.
  auto insert = database.write(database.devices.insert(device("1", "a")));
  auto rename = database.write(database.devices.update(
      Device::fromJson(nlohmann::ordered_json{{"id", "1"}, {"name", "b"}})));
  auto read = database.select(count("devices"));
  auto renameAgain = database.write(database.devices.update(
      Device::fromJson(nlohmann::ordered_json{{"id", "1"}, {"name", "c"}})));
  // The callbacks are attached before the event loop runs again, while the worker may already be
  // busy with the statements.
  insert.then([&](qint64) { track(1); });
  rename.then([&](qint64) { track(2); });
  read.then([&](const SqlResult& result) {
    track(3);
    // The read was issued after the insert, so it has to see the row.
    EXPECT_EQ(std::get<qint64>(result.at(0).values().at(0)), 1);
  });
  renameAgain.then([&](qint64) { track(4); });
  // Has to finish before the test returns, because the callbacks refer to its local vectors.
  storage_test::settle(database);
  EXPECT_EQ(finished, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(onGui, std::vector<bool>(4, true));
  // The name went from "a" to "b" to "c"; any other value would mean that the two updates were
  // swapped or one was lost.
  EXPECT_EQ(allDevices(database).at(0).name, "c");
}

}  // namespace
