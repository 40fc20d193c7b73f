#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "database/sql_value.h"

// A SELECT with its bound parameters and the tables it reads; a change stream of it runs it
// again after every completed write to one of those tables.
struct SqlQuery {
  QString sql;
  std::vector<SqlValue> params;
  QStringList tables;
};

// One DELETE, INSERT or UPDATE on `table`, with its bound parameters.
struct SqlWrite {
  QString sql;
  std::vector<SqlValue> params;
  QString table;
};

// One column's value in a write; `name` is the column's (static) name.
struct ColumnValue {
  const char* name;
  SqlValue value;
};
using ColumnValues = std::vector<ColumnValue>;
