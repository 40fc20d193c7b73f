#include "database/sql_result.h"

SqlColumns::SqlColumns(QStringList names) : _names(std::move(names)) {
  _index.reserve(_names.size());
  // With duplicate names (a join without aliases) the first column wins, as a reader expects.
  for (int i = 0; i < _names.size(); ++i) _index.insert(_names[i], _index.value(_names[i], i));
}

SqlRow::SqlRow(std::shared_ptr<const SqlColumns> columns, std::vector<SqlValue> values)
    : _columns(std::move(columns)), _values(std::move(values)) {}

const SqlValue* SqlRow::find(const QString& name) const {
  const int index = _columns->indexOf(name);
  return index < 0 || index >= static_cast<int>(_values.size()) ? nullptr : &_values[index];
}
