#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

// The cloud disk's capacity and used space, in KiB.
struct CloudDiskData {
  std::optional<JsonNumber> storageTotal;
  std::optional<JsonNumber> storage;

  static CloudDiskData fromJson(const Json& json);
  Json toJson() const;
};

// The answer of the storage summary.
struct CloudDiskResponse {
  std::optional<QString> msg;
  std::optional<JsonNumber> code;
  std::optional<CloudDiskData> data;

  static CloudDiskResponse fromJson(const Json& json);
  Json toJson() const;
};
