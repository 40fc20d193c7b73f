/*
 * Converts upload progress to and from JSON, with a reading visitor of its own because the members
 * are plain values with defaults, not optionals.
 */
#include "commons/network/model/file_progress_channels.h"

#include <type_traits>

namespace {

constexpr auto eachFileProgressChannelField = [](auto& r, auto&& field) {
  field("filePath", r.filePath);
  field("fileName", r.fileName);
  field("totalSize", r.totalSize);
  field("transferredSize", r.transferredSize);
};

}  // namespace

FileProgressChannel FileProgressChannel::fromJson(const Json& json) {
  json_reader::requireObject(json, "FileProgressChannel");
  FileProgressChannel progress;
  eachFileProgressChannelField(progress, [&](std::string_view key, auto& field) {
    const Json* value = json_reader::member(json, key);
    if (value == nullptr || value->is_null()) return;
    // The choice is made at compile time for each member: a plain `if` would have to compile both
    // assignments for both types, and a number does not assign to a QString.
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, QString>) {
      field = json_reader::text(json, key);
    } else {
      field = record_fields::readNumber(*value, key);
    }
  });
  return progress;
}

Json FileProgressChannel::toJson() const {
  return record_fields::writeRecord(*this, eachFileProgressChannelField);
}
