#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codec/encodable_value.h"
#include "sessions/pod_record.h"

// Reading the arguments of the manager channel's calls. Every value is read with its exact
// type: a missing key or a value of another type raises ArgumentError, whose text names the
// key and the type wanted (never a value).
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const engine::EncodableMap& RequireMap(const engine::EncodableValue& value);
const std::string& RequireText(const engine::EncodableValue& value);
const std::string& RequireText(const engine::EncodableMap& map, const char* key);
bool RequireBool(const engine::EncodableMap& map, const char* key);
std::int32_t RequireInt32(const engine::EncodableMap& map, const char* key);
std::vector<std::string> RequireTextList(const engine::EncodableMap& map, const char* key);

// A pod record with its nine keys.
PodRecord ReadPodRecord(const engine::EncodableValue& value);
// A list of pod records, checked whole before any is used.
std::vector<PodRecord> ReadPodRecords(const engine::EncodableValue& value);
// What "StartControl" reads: "id", "podId", "code", "name" and "controllable".
ControlRequest ReadControlRequest(const engine::EncodableValue& value);
