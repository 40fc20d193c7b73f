#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "database/number_value.h"
#include "database/sql_result.h"
#include "database/sql_statement.h"

// The four forms shared by the row records (Device, DeviceGroup), written once over a table of
// their fields: JSON map, column values, result-row reader, and hash and text form. A record
// type lists its fields, in order, as `static const std::vector<RecordField<R>>& fields()` and
// names itself in `static constexpr const char* recordName`. Its first field is `id`.

// A value of the wrong type: a JSON value of another type than the field's, a cell that cannot
// be read as the field's type, or a row without its id.
class RecordTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename Record>
struct RecordField {
  using Text = std::optional<QString> Record::*;
  using Integer = std::optional<qint64> Record::*;
  using Real = std::optional<Number> Record::*;

  const char* name;  // JSON key and column name
  std::variant<Text, Integer, Real> member;
};

namespace record_fields {

using Json = nlohmann::ordered_json;

std::optional<QString> textFromJson(const Json& value, const char* record, const char* field);
std::optional<qint64> integerFromJson(const Json& value, const char* record, const char* field);
std::optional<Number> numberFromJson(const Json& value, const char* record, const char* field);

std::optional<QString> textFromCell(const SqlValue* cell, const char* record, const char* field);
std::optional<qint64> integerFromCell(const SqlValue* cell, const char* record, const char* field);
std::optional<Number> numberFromCell(const SqlValue* cell, const char* record, const char* field);

Json toJson(const std::optional<QString>& value);
Json toJson(const std::optional<qint64>& value);
Json toJson(const std::optional<Number>& value);

SqlValue toCell(const std::optional<QString>& value);
SqlValue toCell(const std::optional<qint64>& value);
SqlValue toCell(const std::optional<Number>& value);

std::size_t hashOf(const std::optional<QString>& value);
std::size_t hashOf(const std::optional<qint64>& value);
std::size_t hashOf(const std::optional<Number>& value);

QString textOf(const std::optional<QString>& value);
QString textOf(const std::optional<qint64>& value);
QString textOf(const std::optional<Number>& value);

void requireObject(const Json& map, const char* record);

// Reads every field from a JSON map: a missing key gives null, a present value must have the
// field's JSON type; other keys are ignored.
template <typename Record>
Record fromJson(const Json& map) {
  requireObject(map, Record::recordName);
  Record record;
  const auto& entries = map.get_ref<const Json::object_t&>();
  std::size_t next = 0;  // maps mostly come in field order: the entry after the last one found
  for (const auto& field : Record::fields()) {
    const Json* found = json_reader::memberFrom(entries, field.name, next);
    if (found == nullptr) continue;
    std::visit(
        [&](auto member) {
          using Member = std::remove_reference_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<Member, std::optional<QString>>) {
            record.*member = textFromJson(*found, Record::recordName, field.name);
          } else if constexpr (std::is_same_v<Member, std::optional<qint64>>) {
            record.*member = integerFromJson(*found, Record::recordName, field.name);
          } else {
            record.*member = numberFromJson(*found, Record::recordName, field.name);
          }
        },
        field.member);
  }
  return record;
}

// Every key in field order, nulls included (appended: a record lists each field once).
template <typename Record>
Json toJson(const Record& record) {
  Json map = Json::object();
  auto& entries = map.get_ref<Json::object_t&>();
  entries.reserve(Record::fields().size());
  for (const auto& field : Record::fields()) {
    std::visit([&](auto member) { entries.emplace_back(field.name, toJson(record.*member)); },
               field.member);
  }
  return map;
}

// `id` always, every other field only when it is not null, in field order.
template <typename Record>
ColumnValues toColumns(const Record& record) {
  ColumnValues values;
  values.reserve(Record::fields().size());
  bool first = true;
  for (const auto& field : Record::fields()) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          if (first || value.has_value()) values.push_back({field.name, toCell(value)});
        },
        field.member);
    first = false;
  }
  return values;
}

// The position of each field's column ("prefix.name" with a prefix) in a result, or -1.
template <typename Record>
std::vector<int> columnPositions(const SqlColumns& columns, const QString& tablePrefix) {
  const QString prefix = tablePrefix.isEmpty() ? QString() : tablePrefix + QLatin1Char('.');
  std::vector<int> positions;
  positions.reserve(Record::fields().size());
  for (const auto& field : Record::fields()) {
    positions.push_back(columns.indexOf(prefix + QLatin1String(field.name)));
  }
  return positions;
}

// The fields toColumns would give, as bits (field i is bit i): the id and every non-null field.
template <typename Record>
quint64 presentFields(const Record& record) {
  quint64 present = 1;
  int index = 0;
  for (const auto& field : Record::fields()) {
    std::visit(
        [&](auto member) {
          if ((record.*member).has_value()) present |= quint64(1) << index;
        },
        field.member);
    ++index;
  }
  return present;
}

inline void addTo(ParameterSink& sink, const std::optional<QString>& value) {
  value ? sink.addText(*value) : sink.addNull();
}
inline void addTo(ParameterSink& sink, const std::optional<qint64>& value) {
  value ? sink.addInteger(*value) : sink.addNull();
}
inline void addTo(ParameterSink& sink, const std::optional<Number>& value) {
  if (!value) {
    sink.addNull();
  } else if (value->isInteger()) {
    sink.addInteger(value->integer());
  } else {
    sink.addReal(value->toDouble());
  }
}

// Gives the values of toColumns to a statement in field order; with a key, the key in place of
// the id.
template <typename Record>
void bindColumns(const Record& record, ParameterSink& sink, const std::optional<qint64>& key) {
  bool first = true;
  for (const auto& field : Record::fields()) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          if (first && key) {
            sink.addInteger(*key);
          } else if (first || value.has_value()) {
            addTo(sink, value);
          }
        },
        field.member);
    first = false;
  }
}

// Records kept in one shared list whose rows a bulk insert binds on the worker; `keys`, when
// given, holds each row's key in place of its id.
template <typename Record>
class RecordRows final : public RowParameters {
 public:
  RecordRows(std::vector<Record> records, std::vector<qint64> keys)
      : _records(std::move(records)), _keys(std::move(keys)) {}

  void bind(std::size_t row, ParameterSink& sink) const override {
    bindColumns(_records.at(row), sink, key(row));
  }

  const Record& record(std::size_t row) const { return _records.at(row); }
  // The row's key in place of its id, none when the rows keep their ids.
  std::optional<qint64> key(std::size_t row) const {
    return _keys.empty() ? std::nullopt : std::optional<qint64>(_keys.at(row));
  }

 private:
  std::vector<Record> _records;
  std::vector<qint64> _keys;
};

// Reads a record from a result row, converting each cell to its field's type; columns that are
// not fields are ignored, and the row must hold a non-null id.
template <typename Record>
Record fromRow(const SqlRow& row, const std::vector<int>& positions) {
  Record record;
  const auto& fields = Record::fields();
  const auto& values = row.values();
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto& field = fields[i];
    const int position = positions[i];
    const SqlValue* cell =
        position >= 0 && position < static_cast<int>(values.size()) ? &values[position] : nullptr;
    std::visit(
        [&](auto member) {
          using Member = std::remove_reference_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<Member, std::optional<QString>>) {
            record.*member = textFromCell(cell, Record::recordName, field.name);
          } else if constexpr (std::is_same_v<Member, std::optional<qint64>>) {
            record.*member = integerFromCell(cell, Record::recordName, field.name);
          } else {
            record.*member = numberFromCell(cell, Record::recordName, field.name);
          }
        },
        field.member);
  }
  if (!record.id) {
    throw RecordTypeError(std::string(Record::recordName) + " row without an id");
  }
  return record;
}

template <typename Record>
Record fromRow(const SqlRow& row, const QString& tablePrefix = {}) {
  return fromRow<Record>(row, columnPositions<Record>(row.columns(), tablePrefix));
}

// Reads every row; the column positions are looked up once per result.
template <typename Record>
std::vector<Record> fromRows(const SqlResult& rows, const QString& tablePrefix = {}) {
  std::vector<Record> records;
  records.reserve(rows.size());
  const SqlColumns* columns = nullptr;
  std::vector<int> positions;
  for (const SqlRow& row : rows) {
    if (&row.columns() != columns) {
      columns = &row.columns();
      positions = columnPositions<Record>(*columns, tablePrefix);
    }
    records.push_back(fromRow<Record>(row, positions));
  }
  return records;
}

template <typename Record>
std::size_t hash(const Record& record) {
  std::size_t seed = 0;
  for (const auto& field : Record::fields()) {
    std::visit(
        [&](auto member) {
          seed ^= hashOf(record.*member) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        },
        field.member);
  }
  return seed;
}

// "Record(name: value, ...)" with every field in order and null as "null".
template <typename Record>
QString toString(const Record& record) {
  QString text = QLatin1String(Record::recordName) + QLatin1Char('(');
  bool first = true;
  for (const auto& field : Record::fields()) {
    if (!first) text += QLatin1String(", ");
    first = false;
    text += QLatin1String(field.name) + QLatin1String(": ");
    std::visit([&](auto member) { text += textOf(record.*member); }, field.member);
  }
  return text + QLatin1Char(')');
}

}  // namespace record_fields
