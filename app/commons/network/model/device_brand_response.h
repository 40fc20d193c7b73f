#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// One handset model of a brand.
struct MobileBrandList {
  std::optional<QString> paasBrandId{};  // the model's id, sent as brandId by the model change
  std::optional<QString> brandName{};
  std::optional<QString> propertyName{};
  std::optional<std::int64_t> brandLevel{};
  std::optional<std::int64_t> parentId{};
  std::optional<std::int64_t> sort{};
  std::optional<std::int64_t> status{};
  std::optional<std::int64_t> deleted{};
  std::optional<QString> createTime{};
  std::optional<QString> updateTime{};
  Json mobileBrandList{};  // kept as received

  static MobileBrandList fromJson(const Json& json);
};

// One brand with its models.
struct DeviceBrandData {
  std::optional<QString> id;
  std::optional<QString> brandName;
  std::optional<std::int64_t> brandLevel;
  Json parentId;
  std::optional<std::int64_t> sort;
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> deleted;
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<std::vector<MobileBrandList>> mobileBrandList;

  static DeviceBrandData fromJson(const Json& json);
};

// The answer of the brand lists of the model change.
struct DeviceBrandResponse {
  std::optional<QString> msg;
  std::optional<std::int64_t> code;
  std::optional<std::vector<DeviceBrandData>> data;  // whatever the code

  static DeviceBrandResponse fromJson(const Json& json);
};
