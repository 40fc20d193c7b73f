#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "database/sql_statement.h"

// Builds the writes of one table from column values: INSERT, UPDATE by key and DELETE. Table and
// column names come from the code, never from data; every value is a bound parameter. The
// statement texts are kept per set of columns, so a bulk insert builds its text once.
class TableWriter {
 public:
  TableWriter(QString table, QStringList columns);

  const QString& table() const { return _table; }

  // INSERT INTO "table" ("a", "b") VALUES (?, ?)
  SqlWrite insert(const ColumnValues& values) const;
  // UPDATE "table" SET "a" = ?, "b" = ? WHERE "key" = ?
  SqlWrite update(const ColumnValues& values, const char* keyColumn, SqlValue key) const;
  // The INSERT of row `row` of a shared list, with the columns `present` (column i is bit i).
  SqlWrite insertRow(quint64 present, std::shared_ptr<const RowParameters> rows,
                     std::size_t row) const;
  // DELETE FROM "table"
  SqlWrite deleteAll() const;
  // DELETE FROM "table" WHERE "column" = ?
  SqlWrite deleteWhere(const char* column, SqlValue value) const;

 private:
  // The columns given, as a set of bits over the table's columns, and their values in the
  // table's column order. An unknown column is a fault of the calling code (invalid_argument).
  quint64 order(const ColumnValues& values, std::vector<SqlValue>& ordered) const;
  QString insertText(quint64 present) const;
  QString updateText(quint64 present, int keyIndex) const;
  int columnIndex(const char* name, int hint) const;
  QString quoted(int column) const;

  QString _table;
  QStringList _columns;
  mutable std::mutex _mutex;
  mutable QHash<quint64, QString> _inserts;
  mutable QHash<std::pair<quint64, int>, QString> _updates;  // columns set, key column
};
