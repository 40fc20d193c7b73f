/*
 * Turns the loosely typed values of a channel call into checked C++ values and throws
 * ArgumentError at the first mismatch. Reads by key go through RequireKind, which finds the entry
 * with Require and then demands the exact type; the record readers are built from these. Maps and
 * texts come back as references into the caller's value, which must outlive them, while records
 * and lists are copies.
 */
#include "channels/manager_arguments.h"

namespace {

const engine::EncodableValue& Require(const engine::EncodableMap& map, const char* key) {
  const auto found = map.find(engine::EncodableValue(key));
  // Only a missing key fails here; a key that holds null is found and then refused by RequireKind
  // for its type.
  if (found == map.end()) throw ArgumentError(std::string(key) + " is required");
  return found->second;
}

template <typename T>
const T& RequireKind(const engine::EncodableMap& map, const char* key, const char* kind) {
  const engine::EncodableValue& value = Require(map, key);
  // Nothing is converted: a 64-bit integer is refused where 32 bits are wanted, even if its number
  // would fit. An integer under "id" gives "id must be a text".
  if (const T* typed = std::get_if<T>(&value)) return *typed;
  throw ArgumentError(std::string(key) + " must be " + kind);
}

}  // namespace

const engine::EncodableMap& RequireMap(const engine::EncodableValue& value) {
  if (const auto* map = std::get_if<engine::EncodableMap>(&value)) return *map;
  throw ArgumentError("arguments must be a map");
}

const std::string& RequireText(const engine::EncodableValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  throw ArgumentError("arguments must be a text");
}

const std::string& RequireText(const engine::EncodableMap& map, const char* key) {
  return RequireKind<std::string>(map, key, "a text");
}

bool RequireBool(const engine::EncodableMap& map, const char* key) {
  return RequireKind<bool>(map, key, "a boolean");
}

std::int32_t RequireInt32(const engine::EncodableMap& map, const char* key) {
  return RequireKind<std::int32_t>(map, key, "a 32-bit integer");
}

std::vector<std::string> RequireTextList(const engine::EncodableMap& map, const char* key) {
  const auto& list = RequireKind<engine::EncodableList>(map, key, "a list of texts");
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const auto& item : list) {
    const auto* text = std::get_if<std::string>(&item);
    // One item of another type refuses the whole list; an empty list is valid and gives an empty
    // vector.
    if (text == nullptr) throw ArgumentError(std::string(key) + " must be a list of texts");
    texts.push_back(*text);
  }
  return texts;
}

PodRecord ReadPodRecord(const engine::EncodableValue& value) {
  // Checks that the value is a map and reads the five fields shared with a control request, so
  // their problems are reported before those of the four keys read below.
  const ControlRequest phone = ReadControlRequest(value);
  const engine::EncodableMap& map = RequireMap(value);
  PodRecord record;
  record.subSupplierCode = RequireText(map, "subSupplierCode");
  record.id = phone.id;
  record.podId = phone.podId;
  record.code = phone.code;
  record.name = phone.name;
  record.controllable = phone.controllable;
  record.connectUrl = RequireText(map, "connectUrl");
  // The port is carried as text, so a port sent as an integer is refused.
  record.connectPort = RequireText(map, "connectPort");
  record.connectToken = RequireText(map, "connectToken");
  return record;
}

std::vector<PodRecord> ReadPodRecords(const engine::EncodableValue& value) {
  const auto* list = std::get_if<engine::EncodableList>(&value);
  if (list == nullptr) throw ArgumentError("arguments must be a list of pod records");
  std::vector<PodRecord> records;
  records.reserve(list->size());
  // A bad record throws out of the loop and discards those already read, so the caller gets the
  // full list or none of it.
  for (const auto& item : *list) records.push_back(ReadPodRecord(item));
  return records;
}

ControlRequest ReadControlRequest(const engine::EncodableValue& value) {
  const engine::EncodableMap& map = RequireMap(value);
  ControlRequest request;
  // The order of reads decides which problem is named: with "id" and "podId" both missing, the
  // error is "id is required".
  request.id = RequireText(map, "id");
  request.podId = RequireText(map, "podId");
  request.code = RequireText(map, "code");
  request.name = RequireText(map, "name");
  request.controllable = RequireBool(map, "controllable");
  return request;
}
