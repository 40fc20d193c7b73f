#pragma once

// Typed reading of the arguments that the runner sends with its events. A missing key or a
// value of another type is the sender's programming error: ChannelArgumentError.

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "commons/network/model/json_reader.h"
#include "engine/codec/encodable_value.h"

class ChannelArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

namespace channel_arguments {

// The arguments as a map; fails unless they are one.
const engine::EncodableMap& map(const engine::EncodableValue& arguments);

// The value under a text key; null when absent (a null value is returned as it is).
const engine::EncodableValue* find(const engine::EncodableMap& map, const char* key);

// Required values fail when absent or null; optional ones give none then. Integers are read from
// both widths.
QString text(const engine::EncodableMap& map, const char* key);
std::optional<QString> optText(const engine::EncodableMap& map, const char* key);
std::int64_t integer(const engine::EncodableMap& map, const char* key);
std::optional<std::int64_t> optInteger(const engine::EncodableMap& map, const char* key);
bool boolean(const engine::EncodableMap& map, const char* key);

// The value as JSON, for the application's records: integers of both widths as integers, typed
// lists as arrays. Fails for a map whose keys are not all texts.
Json toJson(const engine::EncodableValue& value);

}  // namespace channel_arguments
