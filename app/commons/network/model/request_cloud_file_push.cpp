/*
 * Converts the push request both ways through one visitor, plus a constant key that exists only
 * when writing.
 */
#include "commons/network/model/request_cloud_file_push.h"

#include "commons/network/model/record_fields.h"

namespace {

constexpr auto eachRequestCloudFilePushField = [](auto& r, auto&& field) {
  field("bdyCodeList", r.bdyCodeList);
  field("id", r.id);
};

}  // namespace

RequestCloudFilePush RequestCloudFilePush::fromJson(const Json& json) {
  return record_fields::readRecord<RequestCloudFilePush>(json, eachRequestCloudFilePushField);
}

Json RequestCloudFilePush::toJson() const {
  // Starting with bdyCode puts it first; update then appends the visitor's keys after it.
  Json json = {{"bdyCode", nullptr}};
  json.update(record_fields::writeRecord(*this, eachRequestCloudFilePushField));
  return json;
}
