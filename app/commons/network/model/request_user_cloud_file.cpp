/*
 * A single field list is used for reading and writing the query, so a key added there takes effect
 * in both directions.
 */
#include "commons/network/model/request_user_cloud_file.h"

#include "commons/network/model/record_fields.h"

namespace {

// Each string must match the JSON key exactly.
constexpr auto eachRequestUserCloudFileField = [](auto& r, auto&& field) {
  field("bdyCode", r.bdyCode);
  field("fileType", r.fileType);
};

}  // namespace

RequestUserCloudFile RequestUserCloudFile::fromJson(const Json& json) {
  return record_fields::readRecord<RequestUserCloudFile>(json, eachRequestUserCloudFileField);
}

Json RequestUserCloudFile::toJson() const {
  return record_fields::writeRecord(*this, eachRequestUserCloudFileField);
}
