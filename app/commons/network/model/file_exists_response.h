#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

// The record of a file already on the cloud disk with the same MD5.
struct FileExistsData {
  std::optional<QString> id;
  std::optional<QString> appName;
  std::optional<QString> appStore;  // for apps, the package name
  std::optional<QString> versionName;
  std::optional<std::int64_t> versionCode;
  std::optional<QString> createTime;
  Json imgUrl;
  std::optional<QString> fileUrl;
  std::optional<QString> hwFileUrl;   // the object's address in the object storage
  std::optional<JsonNumber> storage;  // KiB
  std::optional<QString> fileMd5;
  std::optional<QString> fileName;     // the stored file name
  std::optional<JsonNumber> fileType;  // 1 app, 2 file, 3 image
  Json fileId;
  Json fileMd5List;

  static FileExistsData fromJson(const Json& json);
  Json toJson() const;
};

// The answer of the duplicate check.
struct FileExistsResponse {
  std::optional<QString> msg;
  std::optional<JsonNumber> code;
  // None when the file is new, and also when the record does not decode: the upload then
  // simply goes ahead.
  std::optional<FileExistsData> data;

  static FileExistsResponse fromJson(const Json& json);
  Json toJson() const;
};
