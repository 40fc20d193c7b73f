#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "database/record_fields.h"
#include "database/sql_result.h"
#include "database/sql_statement.h"
#include "database/table_writer.h"

// One column of a table as the table class declares it.
struct ColumnDefinition {
  const char* name;
  const char* type;        // "TEXT", "INTEGER", "REAL"
  const char* constraint;  // "", "NOT NULL", "DEFAULT 0", ...
};

// CREATE TABLE IF NOT EXISTS "table" ("id" TEXT NOT NULL, "name" TEXT, ..., PRIMARY KEY(id))
QString createTableStatement(const QString& table, const std::vector<ColumnDefinition>& columns,
                             const QStringList& constraints);

// What the two table classes share: their description, the reading of result rows into
// records and the writes that need no knowledge of the record.
template <typename Record>
class RecordTable {
 public:
  RecordTable(QString name, std::vector<ColumnDefinition> columns, QStringList customConstraints)
      : _columns(std::move(columns)),
        _customConstraints(std::move(customConstraints)),
        _writer(std::move(name), columnNames(_columns)) {
    // Writes take the record's fields as columns by position.
    const auto& fields = Record::fields();
    bool same = fields.size() == _columns.size();
    for (size_t i = 0; same && i < fields.size(); ++i) {
      same = std::string_view(fields[i].name) == _columns[i].name;
    }
    if (!same)
      throw std::logic_error("the columns of " + tableName().toStdString() + " are not its fields");
  }

  const QString& tableName() const { return _writer.table(); }
  const std::vector<ColumnDefinition>& columns() const { return _columns; }
  QStringList primaryKey() const { return {QStringLiteral("id")}; }
  const QStringList& customConstraints() const { return _customConstraints; }
  // The table's creation from its column definitions.
  QString createStatement() const {
    return createTableStatement(tableName(), _columns, _customConstraints);
  }

  // A record from a result row ("prefix.name" columns with a prefix); see record_fields.h.
  static Record map(const SqlRow& row, const QString& tablePrefix = {}) {
    return record_fields::fromRow<Record>(row, tablePrefix);
  }
  static std::vector<Record> mapAll(const SqlResult& rows, const QString& tablePrefix = {}) {
    return record_fields::fromRows<Record>(rows, tablePrefix);
  }

  SqlWrite deleteAll() const { return _writer.deleteAll(); }
  // DELETE of the rows whose `column` equals `value`.
  SqlWrite deleteWhere(const char* column, SqlValue value) const {
    return _writer.deleteWhere(column, std::move(value));
  }

 protected:
  static QStringList columnNames(const std::vector<ColumnDefinition>& columns) {
    QStringList names;
    for (const auto& column : columns) names.append(QLatin1String(column.name));
    return names;
  }

  std::vector<ColumnDefinition> _columns;
  QStringList _customConstraints;
  TableWriter _writer;
};
