// Change streams: one emission on listening and one per completed write to a table the query
// reads, on the GUI thread; none for other tables, one for a batch, none for a failed write.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include "database/app_database.h"
#include "database/database_error.h"
#include "database_test_support.h"

namespace {

using storage_test::await;
using storage_test::settle;

// Every emission of one listener: the names it saw, and whether each came on the GUI thread.
struct Recorder {
  std::vector<QStringList> emissions;
  std::vector<QString> errors;
  bool allOnGuiThread = true;
  // Taken from the thread that builds the recorder, so recorders must be created on the GUI
  // thread.
  QThread* gui = QThread::currentThread();

  template <typename T>
  StreamSubscription listen(const ChangeStream<T>& stream) {
    // Both callbacks keep a pointer to this recorder, so it must outlive the subscription. The
    // tests declare recorders before subscriptions, which destroys them in the right order.
    return stream.listen(
        [this](const T& value) {
          // Once false it stays false, so a single emission on another thread is enough to fail
          // the check.
          allOnGuiThread = allOnGuiThread && QThread::currentThread() == gui;
          emissions.push_back(names(value));
        },
        [this](const std::exception& error) { errors.push_back(QString(error.what())); });
  }

  static QStringList names(const std::vector<Device>& devices) {
    QStringList list;
    for (const Device& d : devices) list.append(d.name.value_or("?"));
    return list;
  }
  static QStringList names(const SqlResult& rows) {
    QStringList list;
    // Reads the first column as text, so a raw query listened to here must select a text value
    // first.
    for (const SqlRow& row : rows) list.append(std::get<QString>(row.values().at(0)));
    return list;
  }
};

class ChangeStreams : public testing::Test {
 protected:
  ChangeStream<std::vector<Device>> devicesStream() {
    // The last field of the query names the tables it reads. Writes are matched against that list,
    // so a table left out would leave the stream silent when it changes.
    return database.watch<std::vector<Device>>(
        SqlQuery{"SELECT * FROM devices WHERE supplierCode = ? ORDER BY name",
                 {QString("lumoyun")},
                 {"devices"}},
        [](const SqlResult& rows) { return Devices::mapAll(rows); });
  }
  ChangeStream<SqlResult> groupsStream() {
    return database.watch(
        SqlQuery{"SELECT name FROM device_groups ORDER BY name", {}, {"device_groups"}});
  }
  // The group summary's shape: it follows both tables.
  ChangeStream<SqlResult> summaryStream() {
    // COUNT(d.id) skips the null that the left join yields for a group without devices, giving
    // "g:0"; COUNT(*) would count that row and give "g:1".
    return database.watch(
        SqlQuery{"SELECT g.name || ':' || COUNT(d.id) FROM device_groups g "
                 "LEFT JOIN devices d ON d.groupId = g.id GROUP BY g.id ORDER BY g.name",
                 {},
                 {"device_groups", "devices"}});
  }

  // The supplier code must match the filter in devicesStream(), and the group id ties the device
  // to group("1", ...) in the summary.
  static Device device(const char* id, const char* name) {
    Device d;
    d.id = id;
    d.name = name;
    d.supplierCode = "lumoyun";
    d.groupId = "1";
    return d;
  }
  static DeviceGroup group(const char* id, const char* name) {
    return DeviceGroup::fromJson(nlohmann::ordered_json{{"id", id}, {"name", name}});
  }

  // Declared before the database, so it is destroyed after it: the folder is removed only once the
  // database object is gone.
  QTemporaryDir dir;
  AppDatabase database{dir.filePath("cache.dll")};
};

TEST_F(ChangeStreams, EmitOnListenAndOncePerWriteToTheirTables) {
  await(database.write(database.devices.insert(device("1", "a"))));
  Recorder devices;
  Recorder groups;
  const auto devicesSubscription = devices.listen(devicesStream());
  const auto groupsSubscription = groups.listen(groupsStream());
  settle(database);
  EXPECT_EQ(devices.emissions, (std::vector<QStringList>{{"a"}}));
  // One emission holding an empty list: a query without rows still reports on listening.
  EXPECT_EQ(groups.emissions, (std::vector<QStringList>{{}}));

  await(database.write(database.devices.insert(device("2", "b"))));
  await(database.write(database.devices.update(device("1", "c"))));
  settle(database);
  // The update renames device 1 from a to c, and the query sorts by name, so the last list is b,
  // c.
  EXPECT_EQ(devices.emissions, (std::vector<QStringList>{{"a"}, {"a", "b"}, {"b", "c"}}));
  EXPECT_EQ(groups.emissions.size(), 1u) << "a write to devices is not a change of groups";

  await(database.write(database.deviceGroups.insert(group("1", "g"))));
  settle(database);
  EXPECT_EQ(devices.emissions.size(), 3u) << "a write to groups is not a change of devices";
  EXPECT_EQ(groups.emissions.back(), QStringList{"g"});
  EXPECT_TRUE(devices.allOnGuiThread);
  EXPECT_TRUE(groups.allOnGuiThread);
  EXPECT_TRUE(devices.errors.empty());
}

TEST_F(ChangeStreams, BatchEmitsOnceAfterCommitAndFailedWritesNotAtAll) {
  Recorder devices;
  Recorder summary;
  // Written before anyone listens, so the summary's first result is already "g:0" and this write
  // adds no emission of its own.
  await(database.write(database.deviceGroups.insert(group("1", "g"))));
  const auto devicesSubscription = devices.listen(devicesStream());
  const auto summarySubscription = summary.listen(summaryStream());
  settle(database);

  await(database.batch(
      database.devices.insertAll({device("1", "a"), device("2", "b"), device("3", "c")})));
  settle(database);
  EXPECT_EQ(devices.emissions, (std::vector<QStringList>{{}, {"a", "b", "c"}}));
  // Three inserts move the count straight from 0 to 3. A "g:1" or "g:2" in between would mean the
  // batch was announced write by write.
  EXPECT_EQ(summary.emissions, (std::vector<QStringList>{{"g:0"}, {"g:3"}}));

  // Device 4 would be valid alone, but the repeated id 1 fails the batch, and then the good insert
  // must not be announced either.
  EXPECT_THROW(await(database.batch({database.devices.insert(device("4", "d")),
                                     database.devices.insert(device("1", "again"))})),
               DatabaseException);
  EXPECT_THROW(await(database.write(database.devices.insert(device("2", "again")))),
               DatabaseException);
  settle(database);
  EXPECT_EQ(devices.emissions.size(), 2u);
  EXPECT_EQ(summary.emissions.size(), 2u);
}

// Clearing empties both tables in one transaction: no stream ever sees the groups gone while
// their phones remain, and each stream hears of the clearing once.
TEST_F(ChangeStreams, ClearingIsOneTransactionThatEachStreamHearsOnce) {
  await(database.batch(
      {database.deviceGroups.insert(group("1", "g")), database.devices.insert(device("1", "a"))}));
  Recorder devices;
  Recorder groups;
  Recorder summary;
  const auto s1 = devices.listen(devicesStream());
  const auto s2 = groups.listen(groupsStream());
  const auto s3 = summary.listen(summaryStream());
  // There is no settling between listening and clearing. Each stream must still deliver the state
  // from before the clearing first, and the empty one after it.
  await(database.clearDevicesData());
  settle(database);
  EXPECT_EQ(devices.emissions, (std::vector<QStringList>{{"a"}, {}}));
  EXPECT_EQ(groups.emissions, (std::vector<QStringList>{{"g"}, {}}));
  // Both deletes are one transaction (nothing of the database object is used after the wait,
  // and no watcher sees the groups gone while their devices remain), so the join hears once.
  EXPECT_EQ(summary.emissions, (std::vector<QStringList>{{"g:1"}, {}}));
}

TEST_F(ChangeStreams, EndedSubscriptionHearsNothingMore) {
  Recorder kept;
  Recorder ended;
  const auto keptSubscription = kept.listen(devicesStream());
  {
    // Leaving the block destroys the subscription, which has to end it as cancel() does, even with
    // a result pending.
    auto endedSubscription = ended.listen(devicesStream());
    // Ended while its first result is still on its way.
  }
  await(database.write(database.devices.insert(device("1", "a"))));
  auto moved = ended.listen(devicesStream());
  // Moving hands the listening over: it neither ends it nor starts it again, so one first result
  // is expected, and cancelling the target ends it.
  StreamSubscription target = std::move(moved);
  settle(database);
  const size_t heard = ended.emissions.size();
  EXPECT_EQ(heard, 1u) << "only the moved subscription's first result";
  target.cancel();
  await(database.write(database.devices.insert(device("2", "b"))));
  settle(database);
  EXPECT_EQ(ended.emissions.size(), heard);
  // The first result plus one for each of the two inserts: ending the other listener to the same
  // query does not disturb this one.
  EXPECT_EQ(kept.emissions.size(), 3u);
}

TEST_F(ChangeStreams, QueryFailuresReachTheListener) {
  Recorder broken;
  // The subscription itself succeeds. The bad column shows up only when the query runs, and
  // arrives through the error callback rather than as an exception here.
  const auto subscription = broken.listen(
      database.watch(SqlQuery{"SELECT missing_column FROM devices", {}, {"devices"}}));
  settle(database);
  EXPECT_TRUE(broken.emissions.empty());
  ASSERT_EQ(broken.errors.size(), 1u);
  EXPECT_TRUE(broken.errors[0].contains("no such column")) << broken.errors[0].toStdString();

  // A row the mapper cannot read is a failure as well.
  Recorder unreadable;
  // Raw SQL is used to store text in a column the mapper expects to be a number. The last field
  // names the table being changed.
  await(database.write(SqlWrite{"INSERT INTO devices (id, uphoneId) VALUES (?, ?)",
                                {qint64(1), QString("not a number")},
                                "devices"}));
  // The row has no supplier code, so devicesStream() would filter it out before the mapper saw it;
  // this query takes every device.
  const auto second = unreadable.listen(database.watch<std::vector<Device>>(
      SqlQuery{"SELECT * FROM devices", {}, {"devices"}},
      [](const SqlResult& rows) { return Devices::mapAll(rows); }));
  settle(database);
  EXPECT_TRUE(unreadable.emissions.empty());
  ASSERT_EQ(unreadable.errors.size(), 1u);
  EXPECT_TRUE(unreadable.errors[0].contains("uphoneId")) << unreadable.errors[0].toStdString();
}

TEST_F(ChangeStreams, ListenerErrorIsLoggedAndTheStreamGoesOn) {
  // The log may already hold such entries, so only the increase is checked.
  const int before = storage_test::logEntries("DuVodora report error.");
  int calls = 0;
  const auto subscription = devicesStream().listen([&](const std::vector<Device>&) {
    ++calls;
    throw std::runtime_error("listener failed");
  });
  settle(database);
  await(database.write(database.devices.insert(device("1", "a"))));
  settle(database);
  // One call for the first result and one for the insert: the throw during the first did not end
  // the subscription. Each throw adds one log entry, hence before + 2.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(storage_test::logEntries("DuVodora report error."), before + 2);
}

}  // namespace
