// The device lists and the group summary over a real database file: the supplier code, the
// keyword with its rank and wildcards, the id set and the limit, the sort fields, the group
// forms, the summary's counts, the local order writes and the streams that follow them.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>

#include "commons/detached_task.h"
#include "database/app_database.h"
#include "database_test_support.h"

namespace {

using storage_test::await;
using storage_test::settle;

struct DeviceSeed {
  const char* id;
  const char* name;
  const char* groupId = nullptr;
  const char* supplierCode = "lumoyun";
  const char* endTime = nullptr;
  std::optional<qint64> freezeStatus = std::nullopt;
  std::optional<qint64> sort = std::nullopt;
};

struct GroupSeed {
  const char* id;
  const char* name;
  qint64 isDefault = 0;
  const char* createTime = nullptr;
  std::optional<qint64> sort = std::nullopt;
  const char* supplierCode = "lumoyun";
};

std::optional<QString> text(const char* value) {
  return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

Device device(const DeviceSeed& seed) {
  Device d;
  d.id = text(seed.id);
  d.name = text(seed.name);
  d.groupId = text(seed.groupId);
  d.supplierCode = text(seed.supplierCode);
  d.endTime = text(seed.endTime);
  d.freezeStatus = seed.freezeStatus;
  d.sort = seed.sort;
  return d;
}

DeviceGroup group(const GroupSeed& seed) {
  DeviceGroup g;
  g.id = text(seed.id);
  g.name = text(seed.name);
  g.isDefault = seed.isDefault;
  g.createTime = text(seed.createTime);
  g.sort = seed.sort;
  g.supplierCode = text(seed.supplierCode);
  return g;
}

QStringList names(const std::vector<Device>& devices) {
  QStringList list;
  for (const Device& d : devices) list.append(d.name.value_or("?"));
  return list;
}

// "name:count" per group, in the summary's order.
QStringList summary(const std::vector<DeviceGroupInfo>& infos) {
  QStringList list;
  for (const DeviceGroupInfo& info : infos) {
    list.append(info.group.name.value_or("?") + ":" + QString::number(info.dvsCount.value_or(-1)));
  }
  return list;
}

class DeviceQueries : public testing::Test {
 protected:
  void seed(const std::vector<DeviceSeed>& devices, const std::vector<GroupSeed>& groups = {}) {
    std::vector<Device> rows;
    for (const auto& s : devices) rows.push_back(device(s));
    std::vector<DeviceGroup> groupRows;
    for (const auto& s : groups) groupRows.push_back(group(s));
    std::vector<SqlWrite> writes = database.deviceGroups.insertAll(groupRows);
    for (auto& write : database.devices.insertAll(std::move(rows))) writes.push_back(write);
    await(database.batch(std::move(writes)));
  }

  QStringList list(DeviceListFilter filter, std::optional<QSet<QString>> ids = std::nullopt,
                   std::optional<qint64> count = std::nullopt) {
    return names(await(database.getOrderedDevices(std::move(ids), std::move(filter), count)));
  }

  qint64 sortOf(const char* table, const char* id) {
    const SqlResult rows = await(database.select(SqlQuery{
        QStringLiteral("SELECT \"sort\" FROM %1 WHERE id = ?").arg(table), {QString(id)}, {}}));
    const SqlValue& cell = rows.at(0).values().at(0);
    return isNull(cell) ? -1 : std::get<qint64>(cell);
  }

  QTemporaryDir dir;
  AppDatabase database{dir.filePath("cache.dll")};
};

// "ab", "abc", "xab", "AB" of the own supplier code and one "ab" of another.
const std::vector<DeviceSeed> kNamed{
    {"1", "ab"}, {"2", "abc"}, {"3", "xab"}, {"4", "AB"}, {"5", "ab", nullptr, "zijieyun"}};

TEST_F(DeviceQueries, KeywordMatchesByRankThenNameAndStaysABoundPattern) {
  seed(kNamed);
  struct Case {
    const char* keyword;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {"ab", {"ab", "abc", "AB", "xab"}},   // exact, prefix, then the rest by name
      {"a%", {"AB", "ab", "abc", "xab"}},   // "%" is a wildcard: every name holding an "a"
      {"a_c", {"abc"}},                     // "_" stands for one character
      {"AB", {"AB", "ab", "abc", "xab"}},   // LIKE ignores ASCII case; the rank does not
      {" ab", {}},                          // used untrimmed
      {"   ", {"ab", "abc", "xab", "AB"}},  // blank: no keyword, default order (by id)
      {"'; drop table devices; --", {}},
      {"ab' OR '1'='1", {}},
  };
  for (const Case& c : cases) {
    for (const char* groupId : {"all", ""}) {  // single-table and grouped forms alike
      EXPECT_EQ(list({.groupId = groupId, .keyword = c.keyword}), c.expected)
          << c.keyword << " / group '" << groupId << "'";
    }
  }
  // The hostile texts changed nothing: both tables are still there with their rows.
  storage_test::RawSqlite raw(database.file());
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM devices"), 5);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM device_groups"), 0);
  EXPECT_EQ(list({.groupId = "1 OR 1=1"}), QStringList{});
}

TEST_F(DeviceQueries, IdSetAndCountLimitTheRows) {
  seed(kNamed);
  using Ids = QSet<QString>;
  EXPECT_EQ(list({}, Ids{}), QStringList{});
  EXPECT_EQ(list({.groupId = "all"}, Ids{}), QStringList{});
  // Another supplier's id and ids that cannot be row keys match nothing.
  EXPECT_EQ(list({.groupId = "all"}, Ids{"4", "2", "5", "x", "02"}), (QStringList{"abc", "AB"}));
  EXPECT_EQ(list({}, std::nullopt).size(), 4);
  for (const qint64 count : {0, -1, -100}) {
    EXPECT_EQ(list({.groupId = "all"}, std::nullopt, count).size(), 4) << count;
  }
  EXPECT_EQ(list({.groupId = "all"}, std::nullopt, 3), (QStringList{"ab", "abc", "xab"}));
  EXPECT_EQ(list({.groupId = "all"}, Ids{"3", "4"}, 1), QStringList{"xab"});
  EXPECT_EQ(list({.groupId = "all"}, std::nullopt, 10).size(), 4);
}

TEST_F(DeviceQueries, SortFieldsOnlyFromTheListAndDescOnlyInCapitals) {
  seed({{"1", "d1", nullptr, "lumoyun", "2026-03", 0, 3},
        {"2", "d2", nullptr, "lumoyun", "2026-01", 0, 1},
        {"3", "d3", nullptr, "lumoyun", "2026-02", 1, 2},
        {"4", "d4", nullptr, "lumoyun", "2026-01", 0, std::nullopt}});
  struct Case {
    const char* field;
    const char* type;
    QStringList expected;
  };
  // Without a sort term: frozen first, then end time, then id.
  const QStringList closing{"d3", "d2", "d4", "d1"};
  const std::vector<Case> cases{
      {nullptr, nullptr, closing},
      {"endTime", "DESC", {"d1", "d3", "d2", "d4"}},
      {"endTime", "desc", {"d2", "d4", "d3", "d1"}},
      {"endTime", nullptr, {"d2", "d4", "d3", "d1"}},
      {"sort", "ASC", {"d4", "d2", "d3", "d1"}},   // NULL first when ascending
      {"sort", "DESC", {"d1", "d3", "d2", "d4"}},  // and last when descending
      {"name", "DESC", {"d4", "d3", "d2", "d1"}},
      {"price", "DESC", closing},
      {"name; DROP TABLE devices", "DESC", closing},
      {"freezeStatus", "ASC", closing},
  };
  for (const Case& c : cases) {
    const DeviceListFilter filter{
        .groupId = "all", .sortField = text(c.field), .sortType = text(c.type)};
    EXPECT_EQ(list(filter), c.expected)
        << (c.field ? c.field : "none") << " " << (c.type ? c.type : "none");
  }
}

// Groups 10 (the default), 20 and 30 of the own code, 40 of another; a device in each, one
// without a group and one of an unknown group.
const std::vector<GroupSeed> kGroups{
    {"10", "B组", 1, "2025-01", 3},
    {"20", "A组", 0, "2025-02", 2},
    {"30", "C组", 0, "2025-03", 1},
    {"40", "Z组", 0, "2025-04", 4, "zijieyun"},
};
const std::vector<DeviceSeed> kGrouped{
    {"1", "d1", "10"}, {"2", "d2", "20"}, {"3", "d3", "30"},
    {"4", "d4"},       {"5", "d5", "99"}, {"6", "d6", "40"},
};

TEST_F(DeviceQueries, GroupIdSelectsTheSingleTableForm) {
  seed(kGrouped, kGroups);
  struct Case {
    const char* groupId;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {"none", {"d4", "d5"}},  // no group row at all; 40 is a row, whatever its code
      {"all", {"d1", "d2", "d3", "d4", "d5", "d6"}},
      {"20", {"d2"}},
      {"99", {"d5"}},
      {"NONE", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(list({.groupId = c.groupId}), c.expected) << c.groupId;
}

TEST_F(DeviceQueries, GroupedFormOrdersByGroupWithDevicesWithoutAGroupFirst) {
  seed(kGrouped, kGroups);
  struct Case {
    const char* groupSortField;
    const char* groupSortType;
    QStringList expected;
  };
  // Devices of no own group (NULL isDefault) first, then the other groups, the default last.
  const std::vector<Case> cases{
      {nullptr, nullptr, {"d4", "d5", "d6", "d3", "d2", "d1"}},  // newer groups first
      {"grpName", "ASC", {"d4", "d5", "d6", "d2", "d3", "d1"}},
      {"grpName", "desc", {"d4", "d5", "d6", "d2", "d3", "d1"}},
      {"grpName", "DESC", {"d4", "d5", "d6", "d3", "d2", "d1"}},
      {"sort", "DESC", {"d4", "d5", "d6", "d2", "d3", "d1"}},
      {"sort", "ASC", {"d4", "d5", "d6", "d3", "d2", "d1"}},
      {"createTime", "ASC", {"d4", "d5", "d6", "d3", "d2", "d1"}},
  };
  for (const Case& c : cases) {
    for (const char* groupId : {static_cast<const char*>(nullptr), "", "  "}) {
      const DeviceListFilter filter{.groupId = text(groupId),
                                    .groupSortField = text(c.groupSortField),
                                    .groupSortType = text(c.groupSortType)};
      EXPECT_EQ(list(filter), c.expected) << (c.groupSortField ? c.groupSortField : "none") << " "
                                          << (c.groupSortType ? c.groupSortType : "none");
    }
  }
  // The keyword's rank comes before the groups.
  seed({{"7", "x", "10"}, {"8", "xy", "30"}});
  EXPECT_EQ(list({.keyword = "x"}), (QStringList{"x", "xy"}));
  EXPECT_EQ(names(await(database.getDeviceList({.groupId = "30"}))), (QStringList{"d3", "xy"}));
}

TEST_F(DeviceQueries, GroupSummaryListsEveryOwnGroupWithItsMatchingDevices) {
  seed(kGrouped, kGroups);
  seed({{"7", "d7", "20", "zijieyun"}, {"8", "x8", "20"}}, {{"50", "空组", 0, "2025-05", 5}});
  struct Case {
    const char* keyword;
    const char* sortField;
    const char* sortType;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {nullptr, nullptr, nullptr, {"空组:0", "C组:1", "A组:2", "B组:1"}},
      {"d", nullptr, nullptr, {"空组:0", "C组:1", "A组:1", "B组:1"}},
      {"nothing", nullptr, nullptr, {"空组:0", "C组:0", "A组:0", "B组:0"}},
      {"  ", nullptr, nullptr, {"空组:0", "C组:1", "A组:2", "B组:1"}},
      {"x", "grpName", "ASC", {"A组:1", "C组:0", "空组:0", "B组:0"}},
      {nullptr, "grpName", "DESC", {"空组:0", "C组:1", "A组:2", "B组:1"}},
      {nullptr, "sort", "ASC", {"C组:1", "A组:2", "空组:0", "B组:1"}},
      {nullptr, "sort", "desc", {"C组:1", "A组:2", "空组:0", "B组:1"}},
      {nullptr, "sort", "DESC", {"空组:0", "A组:2", "C组:1", "B组:1"}},
      {nullptr, "isDefault", "DESC", {"空组:0", "C组:1", "A组:2", "B组:1"}},
      {"'; drop table device_groups; --", nullptr, nullptr, {"空组:0", "C组:0", "A组:0", "B组:0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary(await(database.getDeviceGroupInfoList(text(c.keyword), text(c.sortField),
                                                            text(c.sortType)))),
              c.expected)
        << (c.keyword ? c.keyword : "none") << " " << (c.sortField ? c.sortField : "none");
  }
  // Each row carries the group's id, name and isDefault only.
  const auto infos = await(database.getDeviceGroupInfoList(std::nullopt));
  ASSERT_EQ(infos.size(), 4u);
  DeviceGroup expected;
  expected.id = "10";
  expected.name = "B组";
  expected.isDefault = 1;
  EXPECT_EQ(infos.back().group, expected);
}

TEST_F(DeviceQueries, LocalOrderWritesOneBasedPositionsAndTheStreamsFollow) {
  seed({{"1", "A", "10"},
        {"2", "B", "10"},
        {"3", "C", "10"},
        {"4", "D", "10", "lumoyun", nullptr, std::nullopt, 9}},
       {{"10", "g1", 0, "2025-01"}, {"20", "g2", 0, "2025-02"}});
  std::vector<QStringList> emissions;
  bool onGuiThread = true;
  QThread* const gui = QThread::currentThread();
  const auto subscription = database.watchDeviceList({.groupId = "all", .sortField = "sort"})
                                .listen([&](const std::vector<Device>& devices) {
                                  onGuiThread = onGuiThread && QThread::currentThread() == gui;
                                  emissions.push_back(names(devices));
                                });
  settle(database);
  ASSERT_EQ(emissions.size(), 1u);

  const auto all = await(database.getOrderedDevices(std::nullopt, {.groupId = "all"}));
  auto byName = [&](const QString& name) {
    return *std::find_if(all.begin(), all.end(), [&](const Device& d) { return d.name == name; });
  };
  await(database.saveLocalDevicesOrder({byName("C"), byName("A"), byName("B")}));
  settle(database);
  EXPECT_EQ(sortOf("devices", "3"), 1);
  EXPECT_EQ(sortOf("devices", "1"), 2);
  EXPECT_EQ(sortOf("devices", "2"), 3);
  EXPECT_EQ(sortOf("devices", "4"), 9);  // not listed: kept
  ASSERT_EQ(emissions.size(), 2u) << "one emission for the one batch";
  EXPECT_EQ(emissions.back(), (QStringList{"C", "A", "B", "D"}));
  // Only id and sort were written: the rows are otherwise as they were.
  EXPECT_EQ(names(await(database.getDeviceList({.groupId = "10"}))),
            (QStringList{"A", "B", "C", "D"}));

  // Ids of no row change nothing.
  Device unknown;
  unknown.id = "77";
  Device notAKey;
  notAKey.id = "x";
  await(database.saveLocalDevicesOrder({unknown, notAKey}));
  settle(database);
  EXPECT_EQ(emissions.back(), (QStringList{"C", "A", "B", "D"}));
  EXPECT_EQ(list({.groupId = "all"}).size(), 4);
  const auto afterUnknown = emissions.size();

  // The grouped list reads the groups too, so a new group order reaches it.
  std::vector<QStringList> grouped;
  const auto groupedSubscription =
      database.watchDeviceList({.groupSortField = "sort"})
          .listen([&](const std::vector<Device>& devices) { grouped.push_back(names(devices)); });
  settle(database);
  DeviceGroup g1;
  g1.id = "10";
  DeviceGroup g2;
  g2.id = "20";
  DeviceGroup missing;
  missing.id = "404";
  await(database.saveLocalDeviceGroupsOrder({g2, missing, g1}));
  settle(database);
  EXPECT_EQ(sortOf("device_groups", "20"), 1);
  EXPECT_EQ(sortOf("device_groups", "10"), 3);
  EXPECT_EQ(grouped.size(), 2u);
  EXPECT_EQ(emissions.size(), afterUnknown) << "the single-table form reads no groups";
  EXPECT_TRUE(onGuiThread);
  // An empty order writes nothing and reports nothing.
  await(database.saveLocalDevicesOrder({}));
  settle(database);
  EXPECT_EQ(emissions.size(), afterUnknown);
}

// Another process reads the file (a backup, a second look at it) just as the order is saved: the
// save waits for that reader instead of failing as busy, and lands once the reader is done.
TEST_F(DeviceQueries, ASaveWhileAnotherProcessReadsTheFileWaitsForItAndLands) {
  seed({{"1", "A", "10"}, {"2", "B", "10"}}, {{"10", "g1"}});
  const QByteArray file = QFile::encodeName(dir.filePath("cache.dll"));
  const auto open = [&file] {
    sqlite3* connection = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.constData(), &connection, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    return connection;
  };
  // A read transaction: the file stays locked for reading until it ends.
  sqlite3* reader = open();
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM devices;", nullptr, nullptr, nullptr),
            SQLITE_OK);

  const auto all = await(database.getOrderedDevices(std::nullopt, {.groupId = "all"}));
  ASSERT_EQ(names(all), (QStringList{"A", "B"}));
  auto saving = storage_test::captured(database.saveLocalDevicesOrder({all[1], all[0]}));
  // A save ready to commit turns new readers away while it waits for the old one to finish.
  sqlite3* probe = open();
  EXPECT_TRUE(QTest::qWaitFor(
      [probe] {
        return sqlite3_exec(probe, "SELECT count(*) FROM devices", nullptr, nullptr, nullptr) ==
               SQLITE_BUSY;
      },
      30000));
  sqlite3_close(probe);
  EXPECT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);

  const auto saved = QCoro::waitFor(std::move(saving));
  EXPECT_FALSE(saved.error) << describeError(saved.error).toStdString();
  EXPECT_EQ(sortOf("devices", "2"), 1);
  EXPECT_EQ(sortOf("devices", "1"), 2);
}

}  // namespace
