/*
 * Decodes the duplicate check's answer and writes it back to JSON. FileExistsData uses one field
 * list both ways, but FileExistsResponse uses its list for writing only. Its reader goes key by
 * key so that a failure inside data can be caught apart from msg and code, where a wrong type
 * still fails the whole answer.
 */
#include "commons/network/model/file_exists_response.h"

namespace {

constexpr auto eachFileExistsDataField = [](auto& r, auto&& field) {
  field("id", r.id);
  field("appName", r.appName);
  field("appStore", r.appStore);
  field("versionName", r.versionName);
  field("versionCode", r.versionCode);
  field("createTime", r.createTime);
  field("imgUrl", r.imgUrl);
  field("fileUrl", r.fileUrl);
  field("hwFileUrl", r.hwFileUrl);
  field("storage", r.storage);
  field("fileMd5", r.fileMd5);
  field("fileName", r.fileName);
  field("fileType", r.fileType);
  field("fileId", r.fileId);
  field("fileMd5List", r.fileMd5List);
};

constexpr auto eachFileExistsResponseField = [](auto& r, auto&& field) {
  field("msg", r.msg);
  field("code", r.code);
  field("data", r.data);
};

}  // namespace

FileExistsData FileExistsData::fromJson(const Json& json) {
  return record_fields::readRecord<FileExistsData>(json, eachFileExistsDataField);
}

Json FileExistsData::toJson() const {
  return record_fields::writeRecord(*this, eachFileExistsDataField);
}

FileExistsResponse FileExistsResponse::fromJson(const Json& json) {
  json_reader::requireObject(json, "FileExistsResponse");
  FileExistsResponse response;
  response.msg = json_reader::optText(json, "msg");
  record_fields::read(json, "code", response.code);
  try {
    record_fields::read(json, "data", response.data);
  } catch (const JsonDecodeError&) {
    // msg and code keep what was read above, so an answer can hold code 200 and still have no
    // data.
    response.data.reset();
  }
  return response;
}

Json FileExistsResponse::toJson() const {
  return record_fields::writeRecord(*this, eachFileExistsResponseField);
}
