/*
 * Writes an upload task as JSON, with the field list kept inside toJson() because no reader shares
 * it.
 */
#include "commons/network/model/file_channels.h"

#include "commons/network/model/record_fields.h"

Json FileChannel::toJson() const {
  return record_fields::writeRecord(*this, [](auto& r, auto&& field) {
    // A default Json is null, which lets the key be written at its place without a member behind
    // it.
    const Json imgUrl;
    field("filePath", r.filePath);
    field("fileMd5", r.fileMd5);
    field("md5Name", r.md5Name);
    field("fileName", r.fileName);
    field("appName", r.appName);
    field("versionCode", r.versionCode);
    field("versionName", r.versionName);
    field("package", r.package);
    field("imgUrl", imgUrl);
    field("fileUrl", r.fileUrl);
    field("fileSize", r.fileSize);
    field("storage", r.storage);
    field("fileType", r.fileType);
  });
}
