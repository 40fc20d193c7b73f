/*
 * Declares the columns of the devices table and turns Device records into writes whose id is a
 * 64-bit integer made from the record's text id. deviceRowKey decides which texts qualify, and the
 * device queries use the same rule to filter ids. Inserts and updates go through requireRowKey,
 * which throws instead of skipping, before they build a write. A single write carries its own
 * column values, while the writes of a bulk insert refer to one shared block of rows.
 */
#include "database/devices_table.h"

#include <sqlite3.h>

#include "database/database_error.h"

namespace {

// Longer ids are cut in messages; an id comes from the server and could be anything.
QString shown(const std::optional<QString>& id) {
  if (!id) return QStringLiteral("null");
  // An id of 41 characters or more shows its first 40 and "...". A missing id appears as null
  // without quotes, which sets it apart from the text "null".
  constexpr int kShown = 40;
  return QLatin1Char('"') + (id->size() > kShown ? id->left(kShown) + QStringLiteral("...") : *id) +
         QLatin1Char('"');
}

DatabaseException refusal(const std::optional<QString>& id) {
  return DatabaseException(
      SQLITE_MISMATCH,
      QStringLiteral("device id %1 is not a decimal integer within 64 bits; the row is refused")
          .arg(shown(id)));
}

// Throws on the first bad id, so callers must ask for the key before they produce anything that
// would have to be undone.
qint64 requireRowKey(const std::optional<QString>& id) {
  if (const auto key = deviceRowKey(id)) return *key;
  throw refusal(id);
}

}  // namespace

// Accepts just the form in which QString::number writes a value, so every key has exactly one text
// and two different ids never share a row. "42" and "-5" pass; "+5", " 5" and "1.0" give none.
std::optional<qint64> deviceRowKey(const std::optional<QString>& id) {
  // The longest 64-bit value, -9223372036854775808, has 20 characters with its sign. As leading
  // zeros are refused, nothing longer could fit.
  if (!id || id->isEmpty() || id->size() > 20) return std::nullopt;
  const QString& text = *id;
  const bool negative = text.front() == QLatin1Char('-');
  const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
  if (digits.isEmpty()) return std::nullopt;
  // Checked by hand because toLongLong alone would also take surrounding spaces and a plus sign.
  for (const QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  if (digits.size() > 1 && digits.front() == QLatin1Char('0')) return std::nullopt;  // "007"
  if (negative && digits == QLatin1String("0")) return std::nullopt;                 // "-0"
  bool ok = false;
  // Length and digits do not settle the range: 9223372036854775808 has 19 digits and comes this
  // far, but is one above the maximum, so `ok` turns false.
  const qint64 value = text.toLongLong(&ok);
  if (!ok) return std::nullopt;  // beyond 64 bits
  return value;
}

// Each entry holds a column's name, its SQLite type and its constraint. The device queries spell
// out several of these names, such as groupId, supplierCode, freezeStatus and endTime, so a
// renamed column must be renamed there too.
Devices::Devices()
    : RecordTable<Device>(kDevicesTable,
                          {
                              {"id", "TEXT", "NOT NULL"},
                              {"userId", "TEXT", ""},
                              {"authorizedId", "INTEGER", ""},
                              {"name", "TEXT", ""},
                              {"code", "TEXT", ""},
                              {"groupId", "TEXT", ""},
                              {"type", "TEXT", ""},
                              {"skuId", "TEXT", ""},
                              {"spuId", "TEXT", ""},
                              {"cloudId", "TEXT", ""},
                              {"uphoneId", "INTEGER", ""},
                              {"accessType", "INTEGER", ""},
                              {"isAuthorizedOperate", "INTEGER", ""},
                              {"seconds", "INTEGER", ""},
                              {"endTime", "TEXT", ""},
                              {"mark", "TEXT", ""},
                              {"sort", "INTEGER", ""},
                              {"categoryCode", "TEXT", ""},
                              {"supplierCode", "TEXT", ""},
                              {"aliasSupplierCode", "TEXT", ""},
                              {"orderId", "TEXT", ""},
                              {"orderDetailId", "INTEGER", ""},
                              {"authType", "INTEGER", ""},
                              {"freezeStatus", "INTEGER", ""},
                              {"cloudStatus", "INTEGER", ""},
                              {"uuid", "TEXT", ""},
                              {"nickName", "TEXT", ""},
                              {"cityId", "INTEGER", ""},
                              {"hasRoot", "INTEGER", ""},
                              {"now", "TEXT", ""},
                              {"categoryId", "TEXT", ""},
                              {"endDateSort", "INTEGER", ""},
                              {"connect", "INTEGER", ""},
                              {"icon", "TEXT", ""},
                              {"channel", "TEXT", ""},
                              {"serial", "TEXT", ""},
                              {"screen", "TEXT", ""},
                              {"serveIp", "TEXT", ""},
                              {"serverUrl", "TEXT", ""},
                              {"brixCloudPhoneDisplay", "TEXT", ""},
                              {"price", "REAL", ""},
                              {"isMacro", "INTEGER", ""},
                              {"isBindIp", "INTEGER", ""},
                              {"shiftTime", "TEXT", ""},
                          },
                          {QStringLiteral("PRIMARY KEY(id)")}) {}

SqlWrite Devices::insert(const Device& device) const {
  const qint64 key = requireRowKey(device.id);
  ColumnValues values = device.toColumns();
  // The integer replaces the text, so the row is stored under the key that deviceRowKey gives. A
  // record without an id has already been refused above.
  values.front().value = key;  // toColumns gives the id first
  return _writer.insert(values);
}

std::vector<SqlWrite> Devices::insertAll(std::vector<Device> devices) const {
  std::vector<qint64> keys(devices.size(), 0);
  std::vector<quint64> present(devices.size(), 0);  // each row's columns
  // Every id is checked before the first write is built, so one bad id fails the whole list. Keys,
  // column sets and records share the index i.
  for (std::size_t i = 0; i < devices.size(); ++i) {
    keys[i] = requireRowKey(devices[i].id);
    present[i] = record_fields::presentFields(devices[i]);
  }
  // Moves the records and keys away, so whatever is needed from `devices` must be read before
  // this. From here on, `present` supplies the number of rows.
  const auto rows = std::make_shared<const record_fields::RecordRows<Device>>(std::move(devices),
                                                                              std::move(keys));
  std::vector<SqlWrite> writes;
  // One write for each record, in list order; an empty list gives no writes.
  writes.reserve(present.size());
  for (std::size_t row = 0; row < present.size(); ++row)
    writes.push_back(_writer.insertRow(present[row], rows, row));
  return writes;
}

SqlWrite Devices::update(const Device& device) const {
  const qint64 key = requireRowKey(device.id);
  ColumnValues values = device.toColumns();
  values.front().value = key;
  // The key both selects the row and is written as its id, so an update never changes a row's id.
  return _writer.update(values, "id", key);
}
