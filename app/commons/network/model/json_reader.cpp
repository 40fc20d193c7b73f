/*
 * Looks up and type-checks single values in JSON objects, and builds the errors that say where a
 * check failed. The optional readers find their key through member() and give none when it is
 * missing or null; text() and integer() call them and turn none into an error. member() keeps one
 * position per thread, shared by all records read there, as a guess for the next lookup. The guess
 * is compared with the key before use, so it affects speed and not the result. An error starts
 * with the innermost path and gains the outer parts through within().
 */
#include "commons/network/model/json_reader.h"

// The trailing 0 selects the private constructor, whose unnamed int exists to tell the two
// signatures apart.
JsonDecodeError::JsonDecodeError(std::string path, const std::string& problem)
    : JsonDecodeError(std::move(path), problem, 0) {}

// The base class is initialised first, so the message is composed before path and problem are
// moved into the members.
JsonDecodeError::JsonDecodeError(std::string path, std::string problem, int)
    : std::invalid_argument(path.empty() ? problem : "\"" + path + "\": " + problem),
      _path(std::move(path)),
      _problem(std::move(problem)) {}

// Rebuilds the message from _problem, since what() already contains the shorter path. An index
// joins without a dot: "status" within "data[2]" gives "data[2].status", and "[2]" within "data"
// gives "data[2]".
JsonDecodeError JsonDecodeError::within(const std::string& outer) const {
  if (_path.empty()) return JsonDecodeError(outer, _problem, 0);
  const bool index = _path.front() == '[';
  return JsonDecodeError(outer + (index ? "" : ".") + _path, _problem, 0);
}

namespace json_reader {

namespace {

[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& value) {
  throw JsonDecodeError(std::string(key),
                        std::string("expected ") + expected + ", got " + typeName(value));
}

QString toText(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

std::int64_t toInt(std::string_view key, const Json& value) {
  // Unsigned values also count as integers in the library, so those above INT64_MAX are refused
  // separately; converting them would wrap to a negative number.
  const bool fits = value.is_number_integer() &&
                    !(value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX);
  if (!fits) wrongType(key, "an integer", value);
  return value.get<std::int64_t>();
}

}  // namespace

std::string typeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a real number";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "a map";
    default:
      return "an unsupported value";
  }
}

const Json& requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) {
    throw JsonDecodeError("", std::string(what) + ": expected a map, got " + typeName(value));
  }
  return value;
}

const Json* memberFrom(const Json::object_t& entries, std::string_view key, std::size_t& next) {
  const auto first = entries.begin();  // the map hides the list's operator[]
  // The bound is checked first because `next` may come from a larger object read before this one.
  if (next < entries.size() && first[next].first == key) return &first[next++].second;
  // Handles keys that come in another order. A miss leaves `next` alone: with entries id and code,
  // looking up id, name, code finds code at the first comparison although name is absent.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (first[i].first == key) {
      next = i + 1;
      return &first[i].second;
    }
  }
  return nullptr;
}

const Json* member(const Json& object, std::string_view key) {
  // A value that is not an object looks like one without the key, so decoders call requireObject
  // first to get an error instead of an empty record.
  if (!object.is_object()) return nullptr;
  // A position left by another record costs at most one failed comparison before the scan. Being
  // per thread, it needs no lock.
  thread_local std::size_t next = 0;  // the record read last on this thread
  return memberFrom(object.get_ref<const Json::object_t&>(), key, next);
}

std::optional<QString> optText(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) wrongType(key, "a text", *value);
  return toText(*value);
}

std::optional<std::int64_t> optInt(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return toInt(key, *value);
}

std::optional<double> optNumber(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_number()) wrongType(key, "a number", *value);
  return value->get<double>();
}

std::optional<bool> optBool(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) wrongType(key, "a boolean", *value);
  return value->get<bool>();
}

// Returns a copy, so the result does not depend on the lifetime of the object.
Json any(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value == nullptr ? Json() : *value;
}

// An empty text passes, as only a missing or null value counts as absent.
QString text(const Json& object, std::string_view key) {
  auto value = optText(object, key);
  if (!value) throw JsonDecodeError(std::string(key), "is required");
  return *value;
}

std::int64_t integer(const Json& object, std::string_view key) {
  auto value = optInt(object, key);
  if (!value) throw JsonDecodeError(std::string(key), "is required");
  return *value;
}

// An element has no key, so its error starts with an empty path and optList adds the list's key
// and index. A null element fails here, unlike a null field.
QString textElement(const Json& value) {
  if (!value.is_string()) wrongType("", "a text", value);
  return toText(value);
}

std::int64_t intElement(const Json& value) { return toInt("", value); }

double numberElement(const Json& value) {
  if (!value.is_number()) wrongType("", "a number", value);
  return value.get<double>();
}

}  // namespace json_reader
