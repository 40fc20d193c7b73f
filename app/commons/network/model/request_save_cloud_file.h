#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_number.h"
#include "commons/network/model/json_reader.h"

// The file record saved after an upload (or copied from an existing record of the same MD5).
// Made with designated initializers: RequestSaveCloudFile{.fileMd5 = ..., ...}.
struct RequestSaveCloudFile {
  QString fileMd5 = {};
  QString appName = {};   // the name of the file as the user picked it
  QString fileName = {};  // MD5 and extension, or the stored name of an existing record
  std::optional<QString> versionName = std::nullopt;
  std::optional<std::int64_t> versionCode = std::nullopt;
  std::optional<QString> appStore = std::nullopt;  // for apps, the package name
  std::optional<QString> imgUrl = std::nullopt;
  QString fileUrl = {};
  std::optional<QString> hwFileUrl = std::nullopt;  // the object-storage address
  // Numbers as given: a copied record keeps the server's values, null included.
  std::optional<JsonNumber> storage = std::nullopt;   // KiB
  std::optional<JsonNumber> fileType = std::nullopt;  // 1 app, 2 file, 3 image

  static RequestSaveCloudFile fromJson(const Json& json);
  // The 11 keys in the order above, nulls included.
  Json toJson() const;
};
