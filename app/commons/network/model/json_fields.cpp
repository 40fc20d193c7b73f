/*
 * Supplies two readers for json_fields, one for a number that may be absent and one for a required
 * integer sent as text, both naming the key when they throw.
 */
#include "commons/network/model/json_fields.h"

#include <charconv>

namespace json_fields {

std::optional<JsonNumber> optNumber(const Json& object, std::string_view key) {
  const Json* value = json_reader::member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto number = JsonNumber::read(*value);
  if (!number) {
    throw JsonDecodeError(std::string(key),
                          "expected a number, got " + json_reader::typeName(*value));
  }
  return number;
}

// Gives a value or throws, never none, despite the optional return type.
std::optional<std::int64_t> requiredDecimal(const Json& object, std::string_view key) {
  const std::string text = json_reader::text(object, key).toStdString();
  // A sign is skipped only when something follows it, so a lone "-" stays in the digit check and
  // is refused.
  std::size_t start = text.size() > 1 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const bool digitsOnly =
      start < text.size() && text.find_first_not_of("0123456789", start) == std::string::npos;
  std::int64_t value = 0;
  if (digitsOnly) {
    // from_chars takes "-" but not "+".
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // Digits alone can still overflow: "9223372036854775808" sets an error and falls through to
    // the throw, while "+125" gives 125.
    if (error == std::errc() && end == text.data() + text.size()) return value;
  }
  throw JsonDecodeError(std::string(key), "expected a decimal integer in the text");
}

}  // namespace json_fields
