#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

// One file of the cloud disk.
struct UserFileData {
  std::optional<QString> id;  // used to push and remove the file
  std::optional<QString> appName;
  std::optional<QString> appStore;  // for apps, the package name
  std::optional<QString> versionName;
  std::optional<QString> imgUrl;
  std::optional<QString> fileUrl;
  std::optional<QString> fileMd5;
  std::optional<JsonNumber> storage;  // KiB
  std::optional<JsonNumber> status;
  std::optional<JsonNumber> fileType;  // 1 app, 2 file, 3 image

  static UserFileData fromJson(const Json& json);
  Json toJson() const;
};

// The answer of the cloud-disk file list.
struct CloudUserFileResponse {
  std::optional<std::vector<UserFileData>> data;  // in the server's order
  Json rows;
  std::optional<JsonNumber> code;
  std::optional<QString> msg;

  static CloudUserFileResponse fromJson(const Json& json);
  Json toJson() const;
};
