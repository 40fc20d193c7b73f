/*
 * Maps the storage summary to and from JSON. Each record has one field list, which both fromJson
 * and toJson hand to record_fields, so a key added there is read and written alike.
 */
#include "commons/network/model/cloud_disk_response.h"

namespace {

// Both members have the same type, so pairing a key with the wrong one would still compile.
constexpr auto eachCloudDiskDataField = [](auto& r, auto&& field) {
  field("storageTotal", r.storageTotal);
  field("storage", r.storage);
};

constexpr auto eachCloudDiskResponseField = [](auto& r, auto&& field) {
  field("msg", r.msg);
  field("code", r.code);
  field("data", r.data);
};

}  // namespace

CloudDiskData CloudDiskData::fromJson(const Json& json) {
  return record_fields::readRecord<CloudDiskData>(json, eachCloudDiskDataField);
}

Json CloudDiskData::toJson() const {
  return record_fields::writeRecord(*this, eachCloudDiskDataField);
}

CloudDiskResponse CloudDiskResponse::fromJson(const Json& json) {
  return record_fields::readRecord<CloudDiskResponse>(json, eachCloudDiskResponseField);
}

Json CloudDiskResponse::toJson() const {
  return record_fields::writeRecord(*this, eachCloudDiskResponseField);
}
