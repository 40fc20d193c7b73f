#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// One device group as the server describes it: 13 keys, every one optional.
struct GroupData {
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  Json id;
  std::optional<QString> name;
  Json userId;
  Json parentId;
  std::optional<std::int64_t> sort;  // the custom position of the group
  std::optional<std::int64_t> status;
  std::optional<QString> supplierCode;
  Json categoryId;
  std::optional<std::int64_t> isDefault;
  Json userProducts;
  Json userProductCount;

  static GroupData fromJson(const Json& json);
  // All 13 keys in the order above, nulls included.
  Json toJson() const;
};

// The answer of the group list.
struct GroupResponse {
  std::optional<std::int64_t> total;
  // Absent when the answer has no data. A malformed element fails the whole answer: an empty
  // list taken for success would make the synchronisation delete every group.
  std::optional<std::vector<GroupData>> data;
  Json rows;
  std::optional<std::int64_t> code;
  std::optional<QString> msg;

  static GroupResponse fromJson(const Json& json);
};
