#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// The query of the cloud-disk file list.
struct RequestUserCloudFile {
  std::optional<QString> bdyCode;        // a device code
  std::optional<std::int64_t> fileType;  // 1 app, 2 file, 3 image

  static RequestUserCloudFile fromJson(const Json& json);
  // {"bdyCode", "fileType"}, nulls included (sent as bare keys).
  Json toJson() const;
};
