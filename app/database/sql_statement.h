#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <vector>

#include "database/sql_value.h"

// A SELECT with its bound parameters and the tables it reads; a change stream of it runs it
// again after every completed write to one of those tables.
struct SqlQuery {
  QString sql;
  std::vector<SqlValue> params;
  QStringList tables;
};

// Takes the values of one statement, in the order of its parameters.
class ParameterSink {
 public:
  virtual ~ParameterSink() = default;
  virtual void addNull() = 0;
  virtual void addInteger(qint64 value) = 0;
  virtual void addReal(double value) = 0;
  virtual void addText(const QString& value) = 0;
  void add(const SqlValue& value);
};

// The parameters of many rows kept in one shared list (the records of a bulk insert), given row
// by row on the database worker, so that a batch of thousands of rows is not copied into
// thousands of value lists first.
class RowParameters {
 public:
  virtual ~RowParameters() = default;
  virtual void bind(std::size_t row, ParameterSink& sink) const = 0;
};

// One DELETE, INSERT or UPDATE on `table`, with its bound parameters: `params`, or when `rows`
// is set, row `row` of it.
struct SqlWrite {
  QString sql;
  std::vector<SqlValue> params;
  QString table;
  std::shared_ptr<const RowParameters> rows = nullptr;
  std::size_t row = 0;
};

// One column's value in a write; `name` is the column's (static) name.
struct ColumnValue {
  const char* name;
  SqlValue value;
};
using ColumnValues = std::vector<ColumnValue>;
