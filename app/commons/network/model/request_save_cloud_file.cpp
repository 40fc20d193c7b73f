/*
 * Converts the file record to and from JSON through one visitor, so reading and writing agree on
 * keys and order.
 */
#include "commons/network/model/request_save_cloud_file.h"

#include "commons/network/model/record_fields.h"

namespace {

// On reading, fileMd5, appName, fileName and fileUrl are required and fail when absent or null;
// the other seven accept both and are written back as null.
constexpr auto eachRequestSaveCloudFileField = [](auto& r, auto&& field) {
  field("fileMd5", r.fileMd5);
  field("appName", r.appName);
  field("fileName", r.fileName);
  field("versionName", r.versionName);
  field("versionCode", r.versionCode);
  field("appStore", r.appStore);
  field("imgUrl", r.imgUrl);
  field("fileUrl", r.fileUrl);
  field("hwFileUrl", r.hwFileUrl);
  field("storage", r.storage);
  field("fileType", r.fileType);
};

}  // namespace

RequestSaveCloudFile RequestSaveCloudFile::fromJson(const Json& json) {
  return record_fields::readRecord<RequestSaveCloudFile>(json, eachRequestSaveCloudFileField);
}

Json RequestSaveCloudFile::toJson() const {
  return record_fields::writeRecord(*this, eachRequestSaveCloudFileField);
}
