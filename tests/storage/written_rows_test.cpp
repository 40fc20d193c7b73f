// The rows a batch inserted, handed to the device lists' streams in place of reading them back:
// against a real database file, each stream's list after a batch is the list a fresh query
// gives (same rows, same values, same order) under every filter, the rows are the batch's own
// when they can be, and a write made after the batch, or a value the table would change, has the
// stream read the file instead.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <limits>

#include "database/app_database.h"
#include "database/written_rows.h"
#include "database_test_support.h"

namespace {

using storage_test::await;
using storage_test::settle;

std::optional<QString> text(const char* value) {
  return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

Device device(const char* id, const char* name, const char* groupId) {
  Device d;
  d.id = text(id);
  d.name = text(name);
  d.groupId = text(groupId);
  d.supplierCode = QStringLiteral("lumoyun");
  return d;
}

DeviceGroup group(const char* id, const char* name, qint64 isDefault, const char* createTime) {
  DeviceGroup g;
  g.id = text(id);
  g.name = text(name);
  g.isDefault = isDefault;
  g.createTime = text(createTime);
  g.supplierCode = QStringLiteral("lumoyun");
  return g;
}

// Phones whose every value the table keeps as written (or as a read gives it: the price 5 comes
// back as 5.0), spread over the filters' cases: keyword ranks, groups, no group, a group without
// a row, another supplier code, frozen phones, sort and end times with nulls.
std::vector<Device> ordinaryDevices() {
  std::vector<Device> made;
  auto add = [&](const char* id, const char* name, const char* groupId, const char* endTime,
                 std::optional<qint64> frozen, std::optional<qint64> sort) {
    Device d = device(id, name, groupId);
    d.endTime = text(endTime);
    d.freezeStatus = frozen;
    d.sort = sort;
    d.cloudId = QStringLiteral("pod-%1").arg(id);
    d.price = made.size() % 2 == 0 ? Number(qint64(5)) : Number(5.5);
    d.userId = QStringLiteral("-42");
    made.push_back(std::move(d));
  };
  add("101", "ab", "7", "2026-03-01 10:00:00", 0, 3);
  add("102", "abc", "8", "2026-01-01 10:00:00", 1, 1);
  add("103", "xab", "7", nullptr, 0, std::nullopt);
  add("104", "AB", nullptr, "2026-02-01 10:00:00", 0, 2);
  add("105", "云机-1", "99", "2026-02-01 10:00:00", std::nullopt, 5);
  add("106", "zz", "8", "2025-12-31 23:59:59", 0, 4);
  add("-7", "a_b%", "7", "2026-03-01 10:00:00", 1, 6);
  made.push_back(device("107", "ab", "7"));
  made.back().supplierCode = QStringLiteral("other");
  return made;
}

std::vector<DeviceGroup> groups() {
  return {group("7", "b-group", 0, "2025-01-01 00:00:00"),
          group("8", "a-group", 1, "2025-06-01 00:00:00")};
}

DeviceListFilter filter(std::optional<QString> groupId, std::optional<QString> keyword = {},
                        std::optional<QString> sortField = {}, std::optional<QString> sortType = {},
                        std::optional<QString> groupSortField = {},
                        std::optional<QString> groupSortType = {}) {
  DeviceListFilter made;
  made.groupId = std::move(groupId);
  made.keyword = std::move(keyword);
  made.sortField = std::move(sortField);
  made.sortType = std::move(sortType);
  made.groupSortField = std::move(groupSortField);
  made.groupSortType = std::move(groupSortType);
  return made;
}

struct FilterCase {
  const char* name;
  DeviceListFilter filter;
};

std::vector<FilterCase> filterCases() {
  return {
      {"grouped", filter(std::nullopt)},
      {"grouped by name descending, then end time",
       filter(QString(), {}, "endTime", "ASC", "grpName", "DESC")},
      {"grouped by custom order with a keyword", filter(std::nullopt, "ab", "sort", {}, "sort")},
      {"all by name descending", filter("all", {}, "name", "DESC")},
      {"all by custom order", filter("all", {}, "sort")},
      {"all with a keyword", filter("all", "ab", "name")},
      {"all with a wildcard keyword", filter("all", "_b")},
      {"without a known group", filter("none")},
      {"one group", filter("8", {}, "endTime", "DESC")},
  };
}

// Each device's every field, so that 5 and 5.0 tell apart.
QStringList shown(const std::vector<Device>& devices) {
  QStringList lines;
  for (const Device& d : devices) lines.append(d.toString());
  return lines;
}

// Every list a stream gave; `list` the last.
struct LastList {
  std::vector<std::shared_ptr<const std::vector<Device>>> lists;
  std::shared_ptr<const std::vector<Device>> list;
  int emissions = 0;
  StreamSubscription listen(const ChangeStream<std::vector<Device>>& stream) {
    return stream.listenShared([this](const std::shared_ptr<const std::vector<Device>>& value) {
      lists.push_back(value);
      list = value;
      ++emissions;
    });
  }
};

class WrittenRowsTest : public testing::Test {
 protected:
  // The sync's replacement of both tables, in one batch.
  std::vector<SqlWrite> replacement(std::vector<Device> devices) {
    std::vector<SqlWrite> writes{database.deviceGroups.deleteAll()};
    for (auto& write : database.deviceGroups.insertAll(groups())) writes.push_back(write);
    writes.push_back(database.devices.deleteAll());
    for (auto& write : database.devices.insertAll(std::move(devices))) writes.push_back(write);
    return writes;
  }

  QHash<QString, ColumnAffinity> columns() {
    QHash<QString, ColumnAffinity> made;
    const SqlResult rows =
        await(database.select(SqlQuery{"PRAGMA table_info(\"devices\")", {}, {}}));
    for (const SqlRow& row : rows) {
      made.insert(std::get<QString>(*row.find("name")),
                  affinityOf(std::get<QString>(*row.find("type"))));
    }
    return made;
  }

  QTemporaryDir dir;
  AppDatabase database{dir.filePath("cache.dll")};
};

TEST_F(WrittenRowsTest, StreamsAfterABatchListWhatAQueryGivesAndTakeTheBatchRows) {
  const std::vector<FilterCase> cases = filterCases();
  std::vector<LastList> lists(cases.size());
  std::vector<StreamSubscription> subscriptions;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    subscriptions.push_back(lists[i].listen(database.watchDeviceList(cases[i].filter)));
  }
  settle(database);

  const std::vector<Device> written = ordinaryDevices();
  await(database.batch(replacement(written)));
  settle(database);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(lists[i].emissions, 2);
    const std::vector<Device> read = await(database.getDeviceList(cases[i].filter));
    EXPECT_EQ(shown(*lists[i].list), shown(read));
    EXPECT_FALSE(read.empty());
    // The batch's own rows: their texts are the very ones written, not copies read back.
    for (const Device& listed : *lists[i].list) {
      const auto same = std::find_if(written.begin(), written.end(),
                                     [&](const Device& d) { return d.id == listed.id; });
      ASSERT_NE(same, written.end());
      EXPECT_EQ(listed.name->constData(), same->name->constData()) << listed.name->toStdString();
    }
  }
}

// A value that the table would turn into another (a text of digits in an integer column, a
// price of -0.0, a broken surrogate) has the streams read the file: the lists stay the query's.
TEST_F(WrittenRowsTest, ValuesTheTableWouldChangeAreReadFromTheFile) {
  struct Odd {
    const char* name;
    std::function<void(Device&)> change;
  };
  const std::vector<Odd> odds{
      {"group id with a leading zero", [](Device& d) { d.groupId = "08"; }},
      {"group id with a blank", [](Device& d) { d.groupId = " 8"; }},
      {"group id as an exponent", [](Device& d) { d.groupId = "8e0"; }},
      {"user id beyond 64 bits", [](Device& d) { d.userId = "9223372036854775808"; }},
      {"price -0.0", [](Device& d) { d.price = Number(-0.0); }},
      {"broken surrogate", [](Device& d) { d.name = QString(QChar(0xD800)) + "ab"; }},
  };
  for (const Odd& odd : odds) {
    SCOPED_TRACE(odd.name);
    LastList all;
    LastList grouped;
    const auto allSubscription = all.listen(database.watchDeviceList(filter("all", "ab")));
    const auto groupedSubscription = grouped.listen(database.watchDeviceList(filter({})));
    std::vector<Device> devices = ordinaryDevices();
    odd.change(devices[1]);
    await(database.batch(replacement(devices)));
    settle(database);
    EXPECT_EQ(shown(*all.list), shown(await(database.getDeviceList(filter("all", "ab")))));
    EXPECT_EQ(shown(*grouped.list), shown(await(database.getDeviceList(filter({})))));
  }
}

// A write after the batch's rows (in the batch, or queued before its notice reaches the
// streams) makes them stale: every list after the batch shows the table as it is.
TEST_F(WrittenRowsTest, AWriteAfterTheRowsHasTheStreamsReadTheFile) {
  for (const bool inTheBatch : {true, false}) {
    SCOPED_TRACE(inTheBatch ? "in the batch" : "right after it");
    await(database.clearDevicesData());
    LastList list;
    const auto subscription = list.listen(database.watchDeviceList(filter("all", {}, "name")));
    settle(database);
    const std::size_t before = list.lists.size();

    Device renamed = ordinaryDevices().front();
    renamed.name = QStringLiteral("renamed");
    std::vector<SqlWrite> writes = replacement(ordinaryDevices());
    if (inTheBatch) writes.push_back(database.devices.update(renamed));
    // Both reach the worker before the batch's notice reaches the stream, whose query then
    // runs after the update.
    auto batching = database.batch(std::move(writes));
    auto updating = database.write(database.devices.update(renamed));
    await(std::move(batching));
    await(std::move(updating));
    settle(database);

    const std::vector<Device> read = await(database.getDeviceList(filter("all", {}, "name")));
    ASSERT_TRUE(std::any_of(read.begin(), read.end(),
                            [](const Device& d) { return d.name == QStringLiteral("renamed"); }));
    ASSERT_EQ(list.lists.size(), before + 2);  // the batch's notice, then the update's
    for (std::size_t i = before; i < list.lists.size(); ++i) {
      EXPECT_EQ(shown(*list.lists[i]), shown(read)) << "list " << i;
    }
  }
}

// The form a row reads back in, against the file itself: a value it keeps, one it gives back
// otherwise (the price 5 as 5.0), and those it would change, which have no such form.
TEST_F(WrittenRowsTest, StoredFormIsTheRowAsTheFileGivesItBack) {
  struct Case {
    const char* name;
    std::function<void(Device&)> change;
    bool survives;
  };
  const std::vector<Case> cases{
      {"plain row", [](Device&) {}, true},
      {"integer price", [](Device& d) { d.price = Number(qint64(5)); }, true},
      {"large integer price", [](Device& d) { d.price = Number(qint64(9007199254740993)); }, true},
      {"fractional price", [](Device& d) { d.price = Number(0.1); }, true},
      {"canonical ids in integer columns",
       [](Device& d) {
         d.groupId = "-9223372036854775808";
         d.skuId = "0";
         d.categoryId = "12";
       },
       true},
      {"texts without digits in integer columns",
       [](Device& d) {
         d.groupId = "";
         d.orderId = "abc";
       },
       true},
      {"integers everywhere",
       [](Device& d) {
         d.sort = std::numeric_limits<qint64>::min();
         d.seconds = std::numeric_limits<qint64>::max();
       },
       true},
      {"text with a NUL", [](Device& d) { d.mark = QString("a") + QChar(0) + "b"; }, true},
      {"leading zero", [](Device& d) { d.groupId = "007"; }, false},
      {"plus sign", [](Device& d) { d.orderId = "+7"; }, false},
      {"decimal text", [](Device& d) { d.skuId = "1.5"; }, false},
      {"negative zero price", [](Device& d) { d.price = Number(-0.0); }, false},
      {"broken surrogate", [](Device& d) { d.icon = QString(QChar(0xDC00)); }, false},
  };
  const QHash<QString, ColumnAffinity> affinities = columns();
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    Device written = device("9000000000000000001", "phone", "7");
    one.change(written);
    const std::optional<Device> stored = storedForm(written, *deviceRowKey(written.id), affinities);
    ASSERT_EQ(stored.has_value(), one.survives);
    if (!stored) continue;
    await(database.batch({database.devices.deleteAll(), database.devices.insert(written)}));
    const std::vector<Device> read = await(database.getDeviceList(filter("all")));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().toString(), stored->toString());
  }
}

}  // namespace
