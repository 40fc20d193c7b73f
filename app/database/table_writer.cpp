/*
 * Turns column values into SqlWrite objects without touching the database. The set of columns
 * given becomes a 64-bit mask, which both selects the cached statement text and fixes the order of
 * the values. Text and values are built separately but both walk the columns in table order, so
 * the nth question mark meets the nth value. The mutex guards only the two text caches; the table
 * name and columns don't change after construction.
 */
#include "database/table_writer.h"

#include <cstring>
#include <stdexcept>

namespace {

QString quote(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

}  // namespace

TableWriter::TableWriter(QString table, QStringList columns)
    : _table(std::move(table)), _columns(std::move(columns)) {
  // Each column needs its own bit in a quint64, and shifting by 64 or more is undefined.
  if (_columns.size() > 64) throw std::invalid_argument("a table of more than 64 columns");
}

QString TableWriter::quoted(int column) const { return quote(_columns[column]); }

int TableWriter::columnIndex(const char* name, int hint) const {
  // Values usually come in column order, so the search starts where the last one matched.
  const int count = static_cast<int>(_columns.size());
  const auto latin = QLatin1String(name);
  for (int step = 0; step < count; ++step) {
    // The modulo wraps the search round: with 4 columns and hint 3 it tries 3, 0, 1, 2. It also
    // takes a hint equal to the count, left by a match on the last column.
    const int candidate = (hint + step) % count;
    if (_columns[candidate] == latin) return candidate;
  }
  throw std::invalid_argument("no column " + std::string(name) + " in " + _table.toStdString());
}

// With columns a, b, c and values given as c then a, the mask is 101 in binary (5) and `ordered`
// holds a, c. A column given twice keeps its last value and still counts once.
quint64 TableWriter::order(const ColumnValues& values, std::vector<SqlValue>& ordered) const {
  std::vector<const SqlValue*> byColumn(static_cast<size_t>(_columns.size()), nullptr);
  quint64 present = 0;
  int hint = 0;
  for (const ColumnValue& value : values) {
    const int index = columnIndex(value.name, hint);
    present |= quint64(1) << index;
    byColumn[static_cast<size_t>(index)] = &value.value;
    hint = index + 1;
  }
  // The extra place is for the key that update() appends.
  ordered.reserve(values.size() + 1);
  for (const SqlValue* value : byColumn) {
    if (value != nullptr) ordered.push_back(*value);
  }
  return present;
}

SqlWrite TableWriter::insert(const ColumnValues& values) const {
  std::vector<SqlValue> ordered;
  const quint64 present = order(values, ordered);
  return SqlWrite{insertText(present), std::move(ordered), _table};
}

// No values are copied here: `rows` binds them when the write runs, and must supply one for each
// bit of `present`, in column order.
SqlWrite TableWriter::insertRow(quint64 present, std::shared_ptr<const RowParameters> rows,
                                std::size_t row) const {
  return SqlWrite{insertText(present), {}, _table, std::move(rows), row};
}

SqlWrite TableWriter::update(const ColumnValues& values, const char* keyColumn,
                             SqlValue key) const {
  std::vector<SqlValue> ordered;
  const quint64 present = order(values, ordered);
  // The key goes last because the WHERE mark follows all the SET marks.
  ordered.push_back(std::move(key));
  return SqlWrite{updateText(present, columnIndex(keyColumn, 0)), std::move(ordered), _table};
}

QString TableWriter::insertText(quint64 present) const {
  std::lock_guard lock(_mutex);
  auto text = _inserts.constFind(present);
  if (text == _inserts.constEnd()) {
    QStringList names;
    QStringList marks;
    for (int c = 0; c < _columns.size(); ++c) {
      if (present & (quint64(1) << c)) {
        names.append(quoted(c));
        marks.append(QStringLiteral("?"));
      }
    }
    text = _inserts.insert(present, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quote(_table), names.join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", "))));
  }
  // Returned as a copy, made while the lock is held, since a later insert may move the hash's
  // entries.
  return *text;
}

QString TableWriter::updateText(quint64 present, int keyIndex) const {
  // The mask alone isn't enough: the same SET list with another key column is a different
  // statement.
  const std::pair<quint64, int> cacheKey{present, keyIndex};
  std::lock_guard lock(_mutex);
  auto text = _updates.constFind(cacheKey);
  if (text == _updates.constEnd()) {
    QStringList sets;
    for (int c = 0; c < _columns.size(); ++c) {
      if (present & (quint64(1) << c)) sets.append(quoted(c) + QStringLiteral(" = ?"));
    }
    text = _updates.insert(
        cacheKey, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(quote(_table), sets.join(QStringLiteral(", ")), quoted(keyIndex)));
  }
  return *text;
}

SqlWrite TableWriter::deleteAll() const {
  return SqlWrite{QStringLiteral("DELETE FROM %1").arg(quote(_table)), {}, _table};
}

SqlWrite TableWriter::deleteWhere(const char* column, SqlValue value) const {
  const QString condition = quoted(columnIndex(column, 0));
  return SqlWrite{QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quote(_table), condition),
                  {std::move(value)},
                  _table};
}
