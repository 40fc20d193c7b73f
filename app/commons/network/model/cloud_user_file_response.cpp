/*
 * Maps the cloud disk's file list to and from JSON. Each of the two records has a single field
 * list, shared by its fromJson and toJson, so reading and writing cannot drift apart in their
 * keys.
 */
#include "commons/network/model/cloud_user_file_response.h"

namespace {

// Seven of these members are texts and three are numbers, so a swapped pair of the same type would
// compile unnoticed.
constexpr auto eachFileField = [](auto& r, auto&& field) {
  field("id", r.id);
  field("appName", r.appName);
  field("appStore", r.appStore);
  field("versionName", r.versionName);
  field("imgUrl", r.imgUrl);
  field("fileUrl", r.fileUrl);
  field("fileMd5", r.fileMd5);
  field("storage", r.storage);
  field("status", r.status);
  field("fileType", r.fileType);
};

constexpr auto eachCloudUserFileResponseField = [](auto& r, auto&& field) {
  field("data", r.data);
  // A plain Json member, so no record type is imposed on it.
  field("rows", r.rows);
  field("code", r.code);
  field("msg", r.msg);
};

}  // namespace

UserFileData UserFileData::fromJson(const Json& json) {
  return record_fields::readRecord<UserFileData>(json, eachFileField);
}

Json UserFileData::toJson() const { return record_fields::writeRecord(*this, eachFileField); }

CloudUserFileResponse CloudUserFileResponse::fromJson(const Json& json) {
  return record_fields::readRecord<CloudUserFileResponse>(json, eachCloudUserFileResponseField);
}

Json CloudUserFileResponse::toJson() const {
  return record_fields::writeRecord(*this, eachCloudUserFileResponseField);
}
