/*
 * Converts the query to and from JSON through one shared visitor, so a key added there takes
 * effect in both directions.
 */
#include "commons/network/model/request_cloud_file_exists.h"

#include "commons/network/model/record_fields.h"

namespace {

constexpr auto eachRequestCloudFileExistsField = [](auto& r, auto&& field) {
  field("fileMd5", r.fileMd5);
  field("fileName", r.fileName);
};

}  // namespace

RequestCloudFileExists RequestCloudFileExists::fromJson(const Json& json) {
  // Both members are plain QString, so an absent or null key makes reading fail.
  return record_fields::readRecord<RequestCloudFileExists>(json, eachRequestCloudFileExistsField);
}

Json RequestCloudFileExists::toJson() const {
  return record_fields::writeRecord(*this, eachRequestCloudFileExistsField);
}
