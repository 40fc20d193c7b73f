/*
 * Builds the SELECT statements behind the device lists and the group summary, then runs them for
 * AppDatabase as single reads or as change streams. A statement grows out of clauses that keep
 * each SQL term beside its parameters; because the placeholders are positional, the parameters are
 * joined at the end in the order in which the clauses stand in the text. Device rows and device
 * keys come from one builder, so the two selections cannot drift apart. Each query also lists the
 * tables it reads, which tells a stream which writes concern it.
 */
#include "database/device_queries.h"

#include <QStringList>

#include "database/app_database.h"
#include "database/device_group_info.h"
#include "database/device_list_source.h"
#include "database/devices_table.h"

namespace {

// Goes into a query's table list whenever its text reads device_groups, even if only in a
// subquery.
const QString kGroupsTable = QStringLiteral("device_groups");

// A text counts when it is given and not blank; it is then used as given, untrimmed.
bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// An empty optional equals no string, so none sorts ascending, and so does "desc" in lower case. A
// direction cannot be a bound parameter; returning one of two fixed words keeps the caller's text
// out of the SQL.
QString direction(const std::optional<QString>& sortType) {
  return sortType == QLatin1String("DESC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

// "name LIKE %keyword%": the keyword's own "%" and "_" stay wildcards.
QString containsPattern(const QString& keyword) {
  // "ab" becomes "%ab%". SQLite's LIKE ignores the case of ASCII letters by default, so "xABy"
  // passes this filter although addKeywordRank compares case-sensitively.
  return QLatin1Char('%') + keyword + QLatin1Char('%');
}

// One clause of a statement: its terms and their parameters in text order.
struct Clause {
  QStringList terms;
  std::vector<SqlValue> params;

  void add(const QString& term) { terms.append(term); }
  // Give one value for each "?" in the term, in the same order: nothing checks the number, and a
  // missing value would shift all later parameters of the statement.
  template <typename... Values>
  void add(const QString& term, Values... values) {
    terms.append(term);
    (params.emplace_back(std::move(values)), ...);
  }
};

void append(std::vector<SqlValue>& into, const std::vector<SqlValue>& from) {
  into.insert(into.end(), from.begin(), from.end());
}

// The set of ids as a JSON array of row keys, read by json_each: one parameter whatever the
// number of ids. Ids that cannot be row keys cannot match a row and are left out.
QString idArray(const QSet<QString>& ids) {
  QStringList keys;
  // A set has no fixed order, which does no harm because the array only feeds an IN test. {"12",
  // "-5", "007"} gives [12,-5] or [-5,12], and an empty set gives [], which matches no row.
  for (const QString& id : ids) {
    if (const auto key = deviceRowKey(id)) keys.append(QString::number(*key));
  }
  return QLatin1Char('[') + keys.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Exact name first, then names that begin with the keyword, then the rest; each by name and
// then by length. Both tests are case-sensitive.
void addKeywordRank(Clause& order, const QString& keyword) {
  // The keyword is bound three times, once for each placeholder. For "ab", the name "ab" ranks 0,
  // "abc" ranks 1, and "xab" and "ABc" rank 2. Wildcards are plain characters here: "a%c" lets
  // "abc" through the filter but ranks it 2.
  order.add(QStringLiteral("CASE WHEN d.name = ? THEN 0 "
                           "WHEN substr(d.name, 1, length(?)) = ? THEN 1 ELSE 2 END ASC"),
            keyword, keyword, keyword);
  order.add(QStringLiteral("d.name ASC"));
  order.add(QStringLiteral("length(d.name) ASC"));
}

// The field name enters the SQL text only after it has equalled one of three fixed names, which
// also proves that the optional holds a value. With a keyword, "name" is skipped because
// addKeywordRank already sorts by it.
void addDeviceSort(Clause& order, const DeviceListFilter& filter, bool keyword) {
  const auto& field = filter.sortField;
  if (field == QLatin1String("endTime") || field == QLatin1String("sort") ||
      (field == QLatin1String("name") && !keyword)) {
    order.add(QStringLiteral("d.\"%1\" %2").arg(*field, direction(filter.sortType)));
  }
}

// The id is the primary key, so ending with it leaves no ties. Without that, the row form and the
// key form could list equal devices differently, and a LIMIT could cut them at different places.
// SQLite sorts NULL lowest: a missing freezeStatus comes last, a missing endTime first.
void addClosingTerms(Clause& order) {
  order.add(QStringLiteral("d.freezeStatus DESC"));
  order.add(QStringLiteral("d.endTime ASC"));
  order.add(QStringLiteral("d.id ASC"));
}

SqlQuery deviceQuery(const std::optional<QSet<QString>>& ids, const DeviceListFilter& filter,
                     std::optional<qint64> count, bool keysOnly) {
  const bool keyword = present(filter.keyword);
  const bool grouped = !present(filter.groupId);

  Clause join;
  Clause where;
  Clause order;
  where.add(QStringLiteral("d.supplierCode = ?"), device_queries::ownSupplierCode);
  if (ids) where.add(QStringLiteral("d.id IN (SELECT value FROM json_each(?))"), idArray(*ids));
  if (keyword) where.add(QStringLiteral("d.name LIKE ?"), containsPattern(*filter.keyword));
  // Added before the group terms, so with a keyword the quality of the match outranks the
  // grouping, and the groups only decide between devices of equal name.
  if (keyword) addKeywordRank(order, *filter.keyword);

  // The key form lists the row keys alone, in the same order: the group columns stay, for the
  // ordering terms that name them.
  const QString columns = keysOnly ? QStringLiteral("d.id") : QStringLiteral("d.*");
  QString select = QStringLiteral("SELECT %1 FROM devices AS d").arg(columns);
  QStringList tables{kDevicesTable};
  if (grouped) {
    // The group's supplier code is tested in the ON part, not in WHERE, so a device without a
    // matching group stays in the list with NULL group columns. Since NULL sorts lowest, such
    // devices come ahead of the groups under "grpIsDefault ASC".
    select = QStringLiteral(
                 "SELECT %1, g.id AS grpId, g.name AS grpName, g.\"sort\" AS grpSort, "
                 "g.createTime AS grpCreateTime, g.isDefault AS grpIsDefault "
                 "FROM devices AS d LEFT JOIN device_groups AS g ON g.id = d.groupId AND "
                 "g.supplierCode = ?")
                 .arg(columns);
    join.params.emplace_back(device_queries::ownSupplierCode);
    tables.append(kGroupsTable);

    order.add(QStringLiteral("grpIsDefault ASC"));
    if (filter.groupSortField == QLatin1String("grpName")) {
      order.add(QStringLiteral("grpName ") + direction(filter.groupSortType));
    } else if (filter.groupSortField == QLatin1String("sort")) {
      order.add(QStringLiteral("grpSort ") + direction(filter.groupSortType));
    }
    order.add(QStringLiteral("grpCreateTime DESC"));
    // Separates groups that agree in all terms before it, so that without a keyword the devices of
    // two such groups do not mix.
    order.add(QStringLiteral("grpId DESC"));
  } else if (*filter.groupId == QLatin1String("none")) {
    where.add(QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM device_groups AS known WHERE known.id = d.groupId)"));
    // Adding or deleting a group changes which devices have none, so this form depends on the
    // groups table as well. A NULL groupId equals no id, so those devices are included.
    tables.append(kGroupsTable);
  } else if (*filter.groupId != QLatin1String("all")) {
    where.add(QStringLiteral("d.groupId = ?"), *filter.groupId);
  }
  addDeviceSort(order, filter, keyword);
  addClosingTerms(order);

  SqlQuery query;
  // The supplier term and the closing terms are added in every case, so neither WHERE nor ORDER BY
  // is ever left empty.
  query.sql = select + QStringLiteral(" WHERE ") + where.terms.join(QStringLiteral(" AND ")) +
              QStringLiteral(" ORDER BY ") + order.terms.join(QStringLiteral(", "));
  // Text order: join, where, order, limit. The grouped form with keyword "ab" and count 10 binds
  // the supplier code twice, then "%ab%", then "ab" three times, then 10.
  append(query.params, join.params);
  append(query.params, where.params);
  append(query.params, order.params);
  // Zero or a negative count means no limit; passed on to SQLite, LIMIT 0 would return no rows.
  if (count && *count >= 1) {
    query.sql += QStringLiteral(" LIMIT ?");
    query.params.emplace_back(*count);
  }
  query.tables = tables;
  return query;
}

}  // namespace

namespace device_queries {

SqlQuery devices(const std::optional<QSet<QString>>& ids, const DeviceListFilter& filter,
                 std::optional<qint64> count) {
  return deviceQuery(ids, filter, count, false);
}

SqlQuery deviceKeys(const std::optional<QSet<QString>>& ids, const DeviceListFilter& filter,
                    std::optional<qint64> count) {
  return deviceQuery(ids, filter, count, true);
}

SqlQuery groupSummary(const std::optional<QString>& keyword,
                      const std::optional<QString>& sortField,
                      const std::optional<QString>& sortType) {
  // All conditions on devices belong in the ON part. In WHERE they would drop the groups without a
  // matching device, which must appear with a count of 0.
  Clause join;
  join.add(QStringLiteral("d.groupId = g.id"));
  join.add(QStringLiteral("d.supplierCode = ?"), ownSupplierCode);
  // The keyword filters the counted devices, never the groups: every group is listed.
  if (present(keyword)) join.add(QStringLiteral("d.name LIKE ?"), containsPattern(*keyword));

  Clause order;
  order.add(QStringLiteral("g.isDefault ASC"));
  if (sortField == QLatin1String("grpName")) {
    order.add(QStringLiteral("g.name ") + direction(sortType));
  } else if (sortField == QLatin1String("sort")) {
    order.add(QStringLiteral("g.\"sort\" ") + direction(sortType));
  }
  order.add(QStringLiteral("g.createTime DESC"));
  order.add(QStringLiteral("g.id DESC"));

  SqlQuery query;
  // COUNT(d.id) skips the NULL row that the left join makes for a group without devices and gives
  // 0, where COUNT(*) would give 1.
  query.sql = QStringLiteral(
                  "SELECT g.id AS grpId, g.name AS grpName, g.\"sort\" AS \"sort\", "
                  "g.isDefault AS isDefault, COUNT(d.id) AS dvsCount "
                  "FROM device_groups AS g LEFT JOIN devices AS d ON ") +
              join.terms.join(QStringLiteral(" AND ")) +
              QStringLiteral(" WHERE g.supplierCode = ? GROUP BY g.id ORDER BY ") +
              order.terms.join(QStringLiteral(", "));
  // ON stands before WHERE, so the group's own supplier code is bound last: with keyword "ab" the
  // list is code, "%ab%", code.
  append(query.params, join.params);
  query.params.emplace_back(ownSupplierCode);
  query.tables = QStringList{kGroupsTable, kDevicesTable};
  return query;
}

}  // namespace device_queries

namespace {

std::vector<Device> mapDevices(const SqlResult& rows) { return Devices::mapAll(rows); }

}  // namespace

// Not a coroutine itself: the query is built during the call, so it does not refer to these
// arguments when the task runs later.
QCoro::Task<std::vector<Device>> AppDatabase::getOrderedDevices(std::optional<QSet<QString>> ids,
                                                                DeviceListFilter filter,
                                                                std::optional<qint64> count) {
  return select<std::vector<Device>>(device_queries::devices(ids, filter, count), &mapDevices);
}

QCoro::Task<std::vector<Device>> AppDatabase::getDeviceList(DeviceListFilter filter) {
  return getOrderedDevices(std::nullopt, std::move(filter), std::nullopt);
}

ChangeStream<std::vector<Device>> AppDatabase::watchDeviceList(DeviceListFilter filter) const {
  SqlQuery rows = device_queries::devices(std::nullopt, filter, std::nullopt);
  SqlQuery keys = device_queries::deviceKeys(std::nullopt, filter, std::nullopt);
  // Copied before the lambda takes `rows` by move, because the order in which the call's arguments
  // are evaluated is not fixed.
  QStringList tables = rows.tables;
  return ChangeStream<std::vector<Device>>(
      _watchers, std::move(tables),
      [rows = std::move(rows), keys = std::move(keys)](SqliteConnection& connection,
                                                       const WrittenRows* written) {
        return readDeviceList(connection, rows, keys, written);
      });
}

QCoro::Task<std::vector<DeviceGroupInfo>> AppDatabase::getDeviceGroupInfoList(
    std::optional<QString> keyword, std::optional<QString> sortField,
    std::optional<QString> sortType) {
  return select<std::vector<DeviceGroupInfo>>(
      device_queries::groupSummary(keyword, sortField, sortType), &DeviceGroupInfo::fromRows);
}

ChangeStream<std::vector<DeviceGroupInfo>> AppDatabase::watchDeviceGroupInfoList(
    std::optional<QString> keyword, std::optional<QString> sortField,
    std::optional<QString> sortType) const {
  return watch<std::vector<DeviceGroupInfo>>(
      device_queries::groupSummary(keyword, sortField, sortType), &DeviceGroupInfo::fromRows);
}
