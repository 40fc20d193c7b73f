#pragma once

// Records as the list of their fields. A record names its keys once, in order:
//
//   template <class Self, class Field>
//   static void fields(Self& self, Field&& field) {
//     field("id", self.id);
//     field("versionCode", self.versionCode, json_fields::requiredDecimal);  // own rule
//   }
//
// and json_fields::decode / encode read and write it by each member's type:
//   std::optional<QString>         text
//   std::optional<std::int64_t>    integer (a real fails)
//   std::optional<JsonNumber>      number (integers and reals)
//   Json                           any value, kept as received
//   std::optional<Record>          a nested record with Record::fromJson, absent when null
//   std::optional<std::vector<T>>  a list of any of these, absent when null
// A missing key reads as null. A value of another type fails the whole record with a
// JsonDecodeError naming the field's path. A third argument to `field` is a reader of its own,
// called as reader(object, key).

#include <QString>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commons/network/model/json_number.h"
#include "commons/network/model/json_reader.h"

namespace json_fields {

template <class T>
concept Decodable = requires(const Json& json) {
  { T::fromJson(json) } -> std::same_as<T>;
};

template <class T>
concept Integer = std::signed_integral<T> && sizeof(T) == 8;

// --- reading ---

std::optional<JsonNumber> optNumber(const Json& object, std::string_view key);

// A required text holding a decimal integer ("125"; an optional sign, digits only) parsed to
// its value; missing, null, another type, other text or an overflow fails.
std::optional<std::int64_t> requiredDecimal(const Json& object, std::string_view key);

// A nested record that is also absent when the value is the empty text.
template <Decodable T>
std::optional<T> recordOrEmptyText(const Json& object, std::string_view key) {
  const Json* value = json_reader::member(object, key);
  if (value != nullptr && value->is_string() && value->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return json_reader::optRecord<T>(object, key, &T::fromJson);
}

template <class T>
T element(const Json& value) {
  if constexpr (std::same_as<T, QString>) {
    return json_reader::textElement(value);
  } else if constexpr (Integer<T>) {
    return json_reader::intElement(value);
  } else if constexpr (std::same_as<T, JsonNumber>) {
    auto number = JsonNumber::read(value);
    if (!number)
      throw JsonDecodeError("", "expected a number, got " + json_reader::typeName(value));
    return *number;
  } else if constexpr (std::same_as<T, Json>) {
    return value;
  } else {
    static_assert(Decodable<T>, "a list element must be a text, a number or a record");
    return T::fromJson(json_reader::requireObject(value));
  }
}

inline void read(const Json& object, std::string_view key, std::optional<QString>& field) {
  field = json_reader::optText(object, key);
}

template <Integer I>
void read(const Json& object, std::string_view key, std::optional<I>& field) {
  field = json_reader::optInt(object, key);
}

inline void read(const Json& object, std::string_view key, std::optional<JsonNumber>& field) {
  field = optNumber(object, key);
}

inline void read(const Json& object, std::string_view key, Json& field) {
  field = json_reader::any(object, key);
}

template <Decodable T>
void read(const Json& object, std::string_view key, std::optional<T>& field) {
  field = json_reader::optRecord<T>(object, key, &T::fromJson);
}

template <class T>
void read(const Json& object, std::string_view key, std::optional<std::vector<T>>& field) {
  field = json_reader::optList<T>(object, key, &element<T>);
}

// Reads every field the record lists from a JSON object (`what` names it in errors).
template <class Record>
Record decode(const Json& json, std::string_view what = "record") {
  json_reader::requireObject(json, what);
  Record record;
  Record::fields(record, [&](std::string_view key, auto& member, auto&&... reader) {
    if constexpr (sizeof...(reader) == 0) {
      read(json, key, member);
    } else {
      member = (reader(json, key), ...);
    }
  });
  return record;
}

// --- writing ---

inline Json write(const QString& value) { return value.toStdString(); }
inline Json write(const std::optional<QString>& value) { return value ? write(*value) : Json(); }
template <Integer I>
Json write(const std::optional<I>& value) {
  return value ? Json(static_cast<std::int64_t>(*value)) : Json();
}
inline Json write(const std::optional<JsonNumber>& value) {
  return value ? value->toJson() : Json();
}
inline Json write(const Json& value) { return value; }
template <class T>
Json write(const std::optional<std::vector<T>>& value) {
  if (!value) return Json();
  Json list = Json::array();
  for (const T& item : *value) list.push_back(write(std::optional<T>(item)));
  return list;
}

// Every field the record lists, in order, nulls included.
template <class Record>
Json encode(const Record& record) {
  Json json = Json::object();
  Record::fields(record, [&](std::string_view key, const auto& member, auto&&...) {
    json[std::string(key)] = write(member);
  });
  return json;
}

}  // namespace json_fields
