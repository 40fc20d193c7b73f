#pragma once

// Field-by-field reading and writing of flat records. A record lists its keys once, in their
// order, in a visitor function; `readRecord` and `writeRecord` run that list with a reader or a
// writer, so both directions always agree on keys, order and types:
//
//   template <class R, class Visit> void eachField(R& r, Visit&& field) {
//     field("id", r.id);
//     field("name", r.name);
//   }
//
// Field types: std::optional<QString> (text), std::optional<std::int64_t> (integer),
// std::optional<JsonNumber> (number), std::optional<bool>, Json (any value, kept unchanged),
// std::optional<std::vector<T>> (a list of texts or of records with fromJson/toJson),
// std::optional<T> (a nested record with fromJson/toJson) and the required forms QString,
// std::int64_t and std::vector<T>, which fail when absent or null.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "commons/network/model/json_number.h"
#include "commons/network/model/json_reader.h"

namespace record_fields {

// The number `value`; fails with a JsonDecodeError under `key` unless it is a number.
JsonNumber readNumber(const Json& value, std::string_view key = {});

void read(const Json& object, std::string_view key, std::optional<QString>& field);
void read(const Json& object, std::string_view key, std::optional<std::int64_t>& field);
void read(const Json& object, std::string_view key, std::optional<JsonNumber>& field);
void read(const Json& object, std::string_view key, std::optional<bool>& field);
void read(const Json& object, std::string_view key, Json& field);
void read(const Json& object, std::string_view key, QString& field);
void read(const Json& object, std::string_view key, std::int64_t& field);

Json value(const std::optional<QString>& field);
Json value(const std::optional<std::int64_t>& field);
Json value(const std::optional<JsonNumber>& field);
Json value(const std::optional<bool>& field);
Json value(const Json& field);
Json value(const QString& field);
Json value(std::int64_t field);
Json value(const JsonNumber& field);

// One list element: texts as texts, records by their own reader and writer.
template <typename T>
T readElement(const Json& element) {
  if constexpr (std::is_same_v<T, QString>) {
    return json_reader::textElement(element);
  } else {
    return T::fromJson(element);
  }
}

template <typename T>
Json writeElement(const T& element) {
  if constexpr (std::is_same_v<T, QString>) {
    return element.toStdString();
  } else {
    return element.toJson();
  }
}

template <typename T>
void read(const Json& object, std::string_view key, std::optional<std::vector<T>>& field) {
  field = json_reader::optList<T>(object, key, &readElement<T>);
}

template <typename T>
void read(const Json& object, std::string_view key, std::vector<T>& field) {
  auto list = json_reader::optList<T>(object, key, &readElement<T>);
  if (!list) throw JsonDecodeError(std::string(key), "is required");
  field = std::move(*list);
}

template <typename T>
Json value(const std::vector<T>& field) {
  Json list = Json::array();
  for (const auto& element : field) list.push_back(writeElement(element));
  return list;
}

template <typename T>
Json value(const std::optional<std::vector<T>>& field) {
  return field ? value(*field) : Json();
}

// A nested record, read and written by its own fromJson and toJson.
template <typename T>
void read(const Json& object, std::string_view key, std::optional<T>& field) {
  field = json_reader::optRecord<T>(object, key, &T::fromJson);
}

template <typename T>
Json value(const std::optional<T>& field) {
  return field ? field->toJson() : Json();
}

// Reads every field that `eachField` names from a JSON object.
template <typename Record, typename EachField>
Record readRecord(const Json& json, EachField eachField) {
  json_reader::requireObject(json);
  Record record;
  eachField(record,
            [&](std::string_view key, auto& field) { record_fields::read(json, key, field); });
  return record;
}

// Writes every field that `eachField` names, in its order, nulls included. A record lists each
// key once, so the entries are appended without looking for an earlier one.
template <typename Record, typename EachField>
Json writeRecord(const Record& record, EachField eachField) {
  Json json = Json::object();
  auto& entries = json.get_ref<Json::object_t&>();
  eachField(record, [&](std::string_view key, const auto& field) {
    // The key is made in place: GCC 12 takes the move of a short temporary for a copy past its
    // end.
    entries.emplace_back(key, record_fields::value(field));
  });
  return json;
}

}  // namespace record_fields
