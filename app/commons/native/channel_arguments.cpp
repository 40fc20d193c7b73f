/*
 * Reads typed values out of an argument map and converts whole values to JSON. The required
 * readers text and integer wrap their optional twins, which look the key up through present and
 * find; boolean calls present directly. A mismatch ends in a ChannelArgumentError that names the
 * key and the expected type.
 */
#include "commons/native/channel_arguments.h"

#include <string>
#include <variant>

namespace channel_arguments {

namespace {

[[noreturn]] void fail(const char* key, const char* expected) {
  throw ChannelArgumentError(std::string(key) + " must be " + expected);
}

// Folds an absent key and a null value into one null pointer, so the readers need a single test
// for both.
const engine::EncodableValue* present(const engine::EncodableMap& map, const char* key) {
  const engine::EncodableValue* value = find(map, key);
  return value == nullptr || value->IsNull() ? nullptr : value;
}

// The variant holds the two widths as separate alternatives, so each is tried; a double is not
// converted and gives none.
std::optional<std::int64_t> asInteger(const engine::EncodableValue& value) {
  if (const auto* small = std::get_if<std::int32_t>(&value)) return *small;
  if (const auto* large = std::get_if<std::int64_t>(&value)) return *large;
  return std::nullopt;
}

template <typename List>
Json arrayOf(const List& list) {
  Json array = Json::array();
  for (const auto& item : list) array.push_back(item);
  return array;
}

}  // namespace

const engine::EncodableMap& map(const engine::EncodableValue& arguments) {
  const auto* map = std::get_if<engine::EncodableMap>(&arguments);
  if (map == nullptr) throw ChannelArgumentError("arguments must be a map");
  return *map;
}

// The pointer refers into the map and is valid only while that entry exists.
const engine::EncodableValue* find(const engine::EncodableMap& map, const char* key) {
  const auto found = map.find(engine::EncodableValue(key));
  return found == map.end() ? nullptr : &found->second;
}

std::optional<QString> optText(const engine::EncodableMap& map, const char* key) {
  const engine::EncodableValue* value = present(map, key);
  if (value == nullptr) return std::nullopt;
  const auto* text = std::get_if<std::string>(value);
  if (text == nullptr) fail(key, "a text");
  return QString::fromStdString(*text);
}

QString text(const engine::EncodableMap& map, const char* key) {
  std::optional<QString> value = optText(map, key);
  // Reached with none only for an absent or null value; a value of another type has already thrown
  // in optText.
  if (!value) fail(key, "a text");
  return *value;
}

std::optional<std::int64_t> optInteger(const engine::EncodableMap& map, const char* key) {
  const engine::EncodableValue* value = present(map, key);
  if (value == nullptr) return std::nullopt;
  const std::optional<std::int64_t> number = asInteger(*value);
  if (!number) fail(key, "an integer");
  return number;
}

std::int64_t integer(const engine::EncodableMap& map, const char* key) {
  const std::optional<std::int64_t> value = optInteger(map, key);
  if (!value) fail(key, "an integer");
  return *value;
}

bool boolean(const engine::EncodableMap& map, const char* key) {
  const engine::EncodableValue* value = present(map, key);
  // std::get_if on a null pointer would give null too; either way a missing flag and a wrong type
  // fail alike, never defaulting to false.
  const auto* flag = value != nullptr ? std::get_if<bool>(value) : nullptr;
  if (flag == nullptr) fail(key, "a boolean");
  return *flag;
}

// Recurses through lists and maps, so a map holding a list of 1 and null under "a" becomes
// {"a":[1,null]}. A non-text key at any depth abandons the whole conversion.
Json toJson(const engine::EncodableValue& value) {
  return std::visit(
      [](const auto& content) -> Json {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                             std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                             std::is_same_v<T, std::string>) {
          return content;
        } else if constexpr (std::is_same_v<T, engine::EncodableList>) {
          Json array = Json::array();
          for (const auto& item : content) array.push_back(toJson(item));
          return array;
        } else if constexpr (std::is_same_v<T, engine::EncodableMap>) {
          Json object = Json::object();
          for (const auto& [key, item] : content) {
            const auto* name = std::get_if<std::string>(&key);
            if (name == nullptr) throw ChannelArgumentError("map keys must be texts");
            object[*name] = toJson(item);
          }
          return object;
        } else {
          // Takes every alternative not named above, so each must be a range whose elements
          // convert to JSON.
          return arrayOf(content);
        }
      },
      static_cast<const engine::EncodableValueVariant&>(value));
}

}  // namespace channel_arguments
