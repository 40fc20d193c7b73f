#pragma once

// Typed reading of the service's JSON records. Every key is read with a type check; a value of
// the wrong type fails the whole record with a JsonDecodeError naming the field's path.
// "integer" fields take only JSON integers; "number" fields take integers and reals.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using Json = nlohmann::ordered_json;

// A JSON value that does not fit its record: an invalid argument to the record's fromJson.
class JsonDecodeError : public std::invalid_argument {
 public:
  JsonDecodeError(std::string path, const std::string& problem);
  const std::string& path() const { return _path; }
  // The same error one level further out: "outer.path".
  JsonDecodeError within(const std::string& outer) const;

 private:
  JsonDecodeError(std::string path, std::string problem, int);
  std::string _path;
  std::string _problem;
};

namespace json_reader {

// The JSON type's name as errors show it.
std::string typeName(const Json& value);

// Fails unless the value is an object (records are read from objects).
const Json& requireObject(const Json& value, std::string_view what = "record");

// Optional fields: absent or null gives none; any other type than the expected fails.
std::optional<QString> optText(const Json& object, std::string_view key);
std::optional<std::int64_t> optInt(const Json& object, std::string_view key);
std::optional<double> optNumber(const Json& object, std::string_view key);
std::optional<bool> optBool(const Json& object, std::string_view key);
// Any JSON value as received (null when absent).
Json any(const Json& object, std::string_view key);

// Required fields: absent or null fails too.
QString text(const Json& object, std::string_view key);
std::int64_t integer(const Json& object, std::string_view key);

// A nested record read by `read`; errors inside it carry the key in their path.
template <typename T>
std::optional<T> optRecord(const Json& object, std::string_view key,
                           const std::function<T(const Json&)>& read);

// A list whose elements are read by `read`; none when absent or null.
template <typename T>
std::optional<std::vector<T>> optList(const Json& object, std::string_view key,
                                      const std::function<T(const Json&)>& read);

// Element readers for optList.
QString textElement(const Json& value);
std::int64_t intElement(const Json& value);
double numberElement(const Json& value);

// The value under `key` among a map's entries, or null. Records are read key by key in the order
// the server writes them, so the entry at `next` is tried first; a map holds each key once, so
// a match there is the match. `next` becomes the place after the entry found. Without it, each
// of a record's 47 keys would scan the map from its start.
const Json* memberFrom(const Json::object_t& entries, std::string_view key, std::size_t& next);

// --- implementation of the templates ---

const Json* member(const Json& object, std::string_view key);

template <typename T>
std::optional<T> optRecord(const Json& object, std::string_view key,
                           const std::function<T(const Json&)>& read) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  try {
    return read(requireObject(*value));
  } catch (const JsonDecodeError& error) {
    throw error.within(std::string(key));
  }
}

template <typename T>
std::optional<std::vector<T>> optList(const Json& object, std::string_view key,
                                      const std::function<T(const Json&)>& read) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_array())
    throw JsonDecodeError(std::string(key), "expected a list, got " + typeName(*value));
  std::vector<T> items;
  items.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    try {
      items.push_back(read((*value)[i]));
    } catch (const JsonDecodeError& error) {
      throw error.within(std::string(key) + "[" + std::to_string(i) + "]");
    }
  }
  return items;
}

}  // namespace json_reader
