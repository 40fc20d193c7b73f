#include "database/written_rows.h"

#include <cmath>
#include <type_traits>

#include "database/database_error.h"
#include "database/devices_table.h"

namespace {

// 2^53: every integer below it in magnitude is a double exactly.
constexpr qint64 kExactInDouble = qint64(1) << 53;

bool hasDigit(const QString& text) {
  for (const QChar c : text) {
    if (c.isDigit()) return true;
  }
  return false;
}

// The text a 64-bit integer prints as (no sign but "-", no leading zero, no blank), so that
// SQLite keeps it as that integer and it reads back the same.
bool canonicalInteger(const QString& text) { return deviceRowKey(text).has_value(); }

// A text value: kept as text by the column, or turned into a number that prints the same.
// Text without a digit never looks like a number to SQLite.
bool textSurvives(const QString& text, ColumnAffinity affinity) {
  if (!QStringView(text).isValidUtf16()) return false;  // SQLite stores UTF-8
  switch (affinity) {
    case ColumnAffinity::text:
    case ColumnAffinity::blob:
      return true;
    case ColumnAffinity::integer:
    case ColumnAffinity::numeric:
      return !hasDigit(text) || canonicalInteger(text);
    case ColumnAffinity::real:
      return !hasDigit(text);
  }
  return false;
}

bool integerSurvives(qint64 value, ColumnAffinity affinity) {
  if (affinity != ColumnAffinity::real) return true;  // stored as the integer or its digits
  return value > -kExactInDouble && value < kExactInDouble;
}

// A number reads back as a double of its value; -0.0 may come back as 0.0, and a value that is
// not finite does not come back at all.
std::optional<Number> numberReadBack(const Number& value, ColumnAffinity affinity) {
  if (affinity == ColumnAffinity::text) return std::nullopt;  // printed with fewer digits
  const double real = value.toDouble();
  if (!std::isfinite(real) || (real == 0.0 && std::signbit(real))) return std::nullopt;
  return Number(real);
}

// The columns of "devices" as the file declares them; none when one has a default value (an
// omitted column would then not read back null).
std::optional<QHash<QString, ColumnAffinity>> deviceColumns(SqliteConnection& connection) {
  QHash<QString, ColumnAffinity> columns;
  const SqlResult rows = connection.query(QStringLiteral("PRAGMA table_info(\"devices\")"));
  for (const SqlRow& row : rows) {
    const SqlValue* name = row.find(QStringLiteral("name"));
    const SqlValue* type = row.find(QStringLiteral("type"));
    const SqlValue* fallback = row.find(QStringLiteral("dflt_value"));
    if (name == nullptr || !std::holds_alternative<QString>(*name)) return std::nullopt;
    if (fallback != nullptr && !isNull(*fallback)) return std::nullopt;
    const QString declared =
        type != nullptr && std::holds_alternative<QString>(*type) ? std::get<QString>(*type) : "";
    columns.insert(std::get<QString>(*name), affinityOf(declared));
  }
  return columns;
}

}  // namespace

ColumnAffinity affinityOf(const QString& declaredType) {
  const QString type = declaredType.toUpper();
  if (type.contains(QLatin1String("INT"))) return ColumnAffinity::integer;
  if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
      type.contains(QLatin1String("TEXT"))) {
    return ColumnAffinity::text;
  }
  if (type.isEmpty() || type.contains(QLatin1String("BLOB"))) return ColumnAffinity::blob;
  if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
      type.contains(QLatin1String("DOUB"))) {
    return ColumnAffinity::real;
  }
  return ColumnAffinity::numeric;
}

namespace {

enum class Trip { same, adjusted, lost };

// Each field's column affinity, in field order; none when a field has no column.
std::optional<std::vector<ColumnAffinity>> fieldAffinities(
    const QHash<QString, ColumnAffinity>& columns) {
  std::vector<ColumnAffinity> affinities;
  for (const auto& field : Device::fields()) {
    const auto column = columns.constFind(QLatin1String(field.name));
    if (column == columns.cend()) return std::nullopt;
    affinities.push_back(*column);
  }
  return affinities;
}

// Whether the device reads back as written, as `adjusted` (then filled in), or not at all.
Trip readBack(const Device& device, qint64 key, const std::vector<ColumnAffinity>& affinities,
              Device* adjusted) {
  Trip trip = deviceRowKey(device.id) == key ? Trip::same : Trip::adjusted;
  const auto& fields = Device::fields();
  // The id (field 0) is the row key.
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const ColumnAffinity affinity = affinities[i];
    bool survives = true;
    std::visit(
        [&](auto member) {
          const auto& value = device.*member;
          if (!value) return;
          using Member = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<Member, std::optional<QString>>) {
            survives = textSurvives(*value, affinity);
          } else if constexpr (std::is_same_v<Member, std::optional<qint64>>) {
            survives = integerSurvives(*value, affinity);
          } else {
            const std::optional<Number> back = numberReadBack(*value, affinity);
            survives = back.has_value();
            if (back && value->isInteger()) trip = Trip::adjusted;
            if (back && adjusted != nullptr) adjusted->*member = *back;
          }
        },
        fields[i].member);
    if (!survives) return Trip::lost;
  }
  if (adjusted != nullptr) adjusted->id = QString::number(key);
  return trip;
}

}  // namespace

std::optional<Device> storedForm(const Device& device, qint64 key,
                                 const QHash<QString, ColumnAffinity>& columns) {
  const auto affinities = fieldAffinities(columns);
  if (!affinities) return std::nullopt;
  Device stored = device;
  if (readBack(device, key, *affinities, &stored) == Trip::lost) return std::nullopt;
  return stored;
}

std::shared_ptr<const WrittenRows> WrittenRows::ofBatch(const std::vector<SqlWrite>& statements,
                                                        SqliteConnection& connection) {
  std::vector<Inserted> inserted;
  const RowParameters* lastRows = nullptr;
  std::shared_ptr<const Rows> lastDevices;
  for (const SqlWrite& write : statements) {
    if (write.table != kDevicesTable) continue;
    const bool insert = write.rows != nullptr && write.sql.startsWith(QLatin1String("INSERT INTO"));
    if (insert && write.rows.get() != lastRows) {
      // Consecutive inserts share one list of rows: it is looked at once.
      lastRows = write.rows.get();
      lastDevices = std::dynamic_pointer_cast<const Rows>(write.rows);
    }
    if (!insert || lastDevices == nullptr || !lastDevices->key(write.row)) {
      // A delete before the inserts changes nothing of them; any other write of the table
      // after one makes the batch's rows differ from the file's.
      if (!inserted.empty()) return nullptr;
      continue;
    }
    inserted.push_back(Inserted{lastDevices, write.row});
  }
  if (inserted.empty()) return nullptr;
  return std::shared_ptr<const WrittenRows>(
      new WrittenRows(std::move(inserted), connection.changeMark()));
}

const WrittenRows::DeviceIndex* WrittenRows::devices(SqliteConnection& connection) const {
  try {
    if (!(connection.changeMark() == _mark)) return nullptr;
    std::call_once(_indexed, [&] { index(connection); });
  } catch (const DatabaseException&) {
    return nullptr;  // the stream's own read reports what is wrong with the file
  }
  return _index ? &*_index : nullptr;
}

void WrittenRows::index(SqliteConnection& connection) const {
  const auto columns = deviceColumns(connection);
  const auto affinities = columns ? fieldAffinities(*columns) : std::nullopt;
  if (!affinities) return;
  DeviceIndex index;
  index.reserve(qsizetype(_inserted.size()));
  for (const Inserted& one : _inserted) {
    const Device& written = one.rows->record(one.row);
    const qint64 key = *one.rows->key(one.row);
    const Trip trip = readBack(written, key, *affinities, nullptr);
    if (trip == Trip::lost) return;
    if (trip == Trip::same) {
      index.insert(key, &written);
    } else {
      auto stored = std::make_unique<Device>(written);
      readBack(written, key, *affinities, stored.get());
      index.insert(key, stored.get());
      _adjusted.push_back(std::move(stored));
    }
  }
  _index = std::move(index);
}
