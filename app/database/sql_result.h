#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "database/sql_value.h"

// The column names of one result set, shared by all of its rows.
class SqlColumns {
 public:
  explicit SqlColumns(QStringList names);

  const QStringList& names() const { return _names; }
  // The position of the column named `name`, or -1.
  int indexOf(const QString& name) const { return _index.value(name, -1); }

 private:
  QStringList _names;
  QHash<QString, int> _index;
};

// One row of a SELECT's result, read by column name.
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const SqlColumns> columns, std::vector<SqlValue> values);

  // The cell of the column named `name`, or nullptr when the row has no such column.
  const SqlValue* find(const QString& name) const;
  const std::vector<SqlValue>& values() const { return _values; }
  const SqlColumns& columns() const { return *_columns; }

 private:
  std::shared_ptr<const SqlColumns> _columns;
  std::vector<SqlValue> _values;
};

// The rows of a SELECT, in the order SQLite returned them.
using SqlResult = std::vector<SqlRow>;
