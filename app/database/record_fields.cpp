/*
 * Converts one field value at a time between JSON, SQLite cells, hash and text for the record
 * templates, which choose the function by the field's type. A null passes through every form, and
 * a value that does not fit its field raises RecordTypeError naming the record and field. JSON is
 * read strictly by type, while cells are converted where the value allows it.
 */
#include "database/record_fields.h"

#include <cmath>
#include <functional>
#include <limits>

namespace record_fields {

namespace {

[[noreturn]] void wrongJson(const Json& value, const char* record, const char* field,
                            const char* expected) {
  throw RecordTypeError(std::string(record) + "." + field + ": expected " + expected + ", found " +
                        value.type_name());
}

[[noreturn]] void wrongCell(const SqlValue& cell, const char* record, const char* field,
                            const char* expected) {
  // Callers have already dealt with null, so a cell that is not text is a number here.
  const char* found = std::holds_alternative<QString>(cell) ? "text" : "a number";
  throw RecordTypeError(std::string(record) + "." + field + ": cannot read " + found + " as " +
                        expected);
}

// Every null hashes to this one value, whatever the field's type.
std::size_t nullHash() { return 0x2545f4914f6cdd1dULL; }

}  // namespace

void requireObject(const Json& map, const char* record) {
  // The templates take the map's object storage by reference right after this, which needs an
  // object.
  if (!map.is_object()) {
    throw RecordTypeError(std::string(record) + ": expected an object, found " + map.type_name());
  }
}

std::optional<QString> textFromJson(const Json& value, const char* record, const char* field) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) wrongJson(value, record, field, "a string");
  return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<qint64> integerFromJson(const Json& value, const char* record, const char* field) {
  if (value.is_null()) return std::nullopt;
  // The JSON parser stores non-negative integers as unsigned, so this is the usual path for ids
  // and counts; without the range check 9223372036854775808 would turn negative in the cast.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
      wrongJson(value, record, field, "a 64-bit integer");
    }
    return static_cast<qint64>(unsignedValue);
  }
  // A JSON 5.0 is refused here, although integerFromCell accepts a 5.0 cell.
  if (!value.is_number_integer()) wrongJson(value, record, field, "an integer");
  return value.get<std::int64_t>();
}

std::optional<Number> numberFromJson(const Json& value, const char* record, const char* field) {
  if (value.is_null()) return std::nullopt;
  // True for signed and unsigned alike. An integer beyond 64 signed bits fails in integerFromJson
  // instead of becoming a rounded double.
  if (value.is_number_integer()) {
    if (const auto integer = integerFromJson(value, record, field)) return Number(*integer);
  }
  if (!value.is_number_float()) wrongJson(value, record, field, "a number");
  return Number(value.get<double>());
}

std::optional<QString> textFromCell(const SqlValue* cell, const char* record, const char* field) {
  // A column absent from the result reads like a NULL cell; fromRow then refuses the row if that
  // was its id.
  if (cell == nullptr || isNull(*cell)) return std::nullopt;
  if (const auto* integer = std::get_if<qint64>(cell)) return QString::number(*integer);
  // A real cell keeps its fraction mark as text: 5.0 gives "5.0", where the integer 5 gives "5".
  if (const auto* real = std::get_if<double>(cell)) return doubleText(*real);
  return std::get<QString>(*cell);
}

std::optional<qint64> integerFromCell(const SqlValue* cell, const char* record, const char* field) {
  if (cell == nullptr || isNull(*cell)) return std::nullopt;
  if (const auto* integer = std::get_if<qint64>(cell)) return *integer;
  if (const auto* real = std::get_if<double>(cell)) {
    constexpr double kLimit = 9223372036854775808.0;
    // Only a whole value in range is cast: 12.0 gives 12, while 12.5, NaN, the infinities and 2^63
    // are refused.
    if (std::trunc(*real) == *real && *real >= -kLimit && *real < kLimit) {
      return static_cast<qint64>(*real);
    }
    wrongCell(*cell, record, field, "an integer");
  }
  bool ok = false;
  // Text has to be an integer as written: "12" reads as 12, but "12.0" and an empty text fail.
  const qint64 parsed = std::get<QString>(*cell).toLongLong(&ok);
  if (!ok) wrongCell(*cell, record, field, "an integer");
  return parsed;
}

std::optional<Number> numberFromCell(const SqlValue* cell, const char* record, const char* field) {
  if (cell == nullptr || isNull(*cell)) return std::nullopt;
  // Integer cells become doubles, so a stored 5 prints as "5.0"; it still equals and hashes like a
  // JSON 5.
  if (const auto* integer = std::get_if<qint64>(cell)) return Number(static_cast<double>(*integer));
  if (const auto* real = std::get_if<double>(cell)) return Number(*real);
  bool ok = false;
  const double parsed = std::get<QString>(*cell).toDouble(&ok);
  if (!ok) wrongCell(*cell, record, field, "a number");
  return Number(parsed);
}

Json toJson(const std::optional<QString>& value) {
  return value ? Json(value->toStdString()) : Json(nullptr);
}

Json toJson(const std::optional<qint64>& value) {
  return value ? Json(static_cast<std::int64_t>(*value)) : Json(nullptr);
}

Json toJson(const std::optional<Number>& value) {
  if (!value) return Json(nullptr);
  // The kind survives the trip: the integer 5 is written as 5 and the double as 5.0.
  return value->isInteger() ? Json(static_cast<std::int64_t>(value->integer()))
                            : Json(value->toDouble());
}

SqlValue toCell(const std::optional<QString>& value) {
  // A default SqlValue holds monostate, which is NULL.
  return value ? SqlValue(*value) : SqlValue();
}

SqlValue toCell(const std::optional<qint64>& value) {
  return value ? SqlValue(*value) : SqlValue();
}

SqlValue toCell(const std::optional<Number>& value) {
  if (!value) return SqlValue();
  // Must choose the same kind as addTo in the header, so that both ways of binding a record store
  // the same value.
  return value->isInteger() ? SqlValue(value->integer()) : SqlValue(value->toDouble());
}

std::size_t hashOf(const std::optional<QString>& value) {
  return value ? qHash(*value) : nullHash();
}

std::size_t hashOf(const std::optional<qint64>& value) {
  return value ? std::hash<qint64>{}(*value) : nullHash();
}

std::size_t hashOf(const std::optional<Number>& value) {
  // Number's own hash keeps records with 5 and 5.0 in a field hashing alike.
  return value ? value->hash() : nullHash();
}

QString textOf(const std::optional<QString>& value) {
  // A null and the text "null" print the same, so this form cannot be read back.
  return value ? *value : QStringLiteral("null");
}

QString textOf(const std::optional<qint64>& value) {
  return value ? QString::number(*value) : QStringLiteral("null");
}

QString textOf(const std::optional<Number>& value) {
  return value ? value->toString() : QStringLiteral("null");
}

}  // namespace record_fields
