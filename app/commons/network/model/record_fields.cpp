/*
 * Supplies the per-type steps behind readRecord and writeRecord: the declared type of a field
 * selects the read that fills it or the value that turns it into JSON. Changing a member's type
 * therefore changes how its key is parsed and written, with no edit to the visitor. Except for
 * JsonNumber, whose type check is here, the readers delegate to json_reader.
 */
#include "commons/network/model/record_fields.h"

namespace record_fields {

JsonNumber readNumber(const Json& value, std::string_view key) {
  std::optional<JsonNumber> number = JsonNumber::read(value);
  if (!number) {
    throw JsonDecodeError(std::string(key),
                          "expected a number, got " + json_reader::typeName(value));
  }
  return *number;
}

void read(const Json& object, std::string_view key, std::optional<QString>& field) {
  field = json_reader::optText(object, key);
}

void read(const Json& object, std::string_view key, std::optional<std::int64_t>& field) {
  field = json_reader::optInt(object, key);
}

void read(const Json& object, std::string_view key, std::optional<JsonNumber>& field) {
  const Json* member = json_reader::member(object, key);
  // Absent and null both clear the field, so an earlier value does not survive; a non-null value
  // of another type throws from readNumber instead of counting as absent.
  if (member == nullptr || member->is_null()) {
    field.reset();
  } else {
    field = readNumber(*member, key);
  }
}

void read(const Json& object, std::string_view key, std::optional<bool>& field) {
  field = json_reader::optBool(object, key);
}

void read(const Json& object, std::string_view key, Json& field) {
  field = json_reader::any(object, key);
}

void read(const Json& object, std::string_view key, QString& field) {
  field = json_reader::text(object, key);
}

void read(const Json& object, std::string_view key, std::int64_t& field) {
  field = json_reader::integer(object, key);
}

Json value(const std::optional<QString>& field) {
  // An empty optional becomes JSON null, while a present empty string stays "".
  return field ? Json(field->toStdString()) : Json();
}

// Presence is tested, not the number, so a stored 0 is written as 0.
Json value(const std::optional<std::int64_t>& field) { return field ? Json(*field) : Json(); }

Json value(const std::optional<JsonNumber>& field) { return field ? field->toJson() : Json(); }

// A present false is written as false, distinct from null.
Json value(const std::optional<bool>& field) { return field ? Json(*field) : Json(); }

Json value(const Json& field) { return field; }

Json value(const QString& field) { return field.toStdString(); }

Json value(std::int64_t field) { return field; }

Json value(const JsonNumber& field) { return field.toJson(); }

}  // namespace record_fields
