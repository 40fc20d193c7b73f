#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/rows_page_response.h"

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

// The answer of the group list. A malformed element fails the whole answer: an empty list
// taken for success would make the synchronisation delete every group.
using GroupResponse = RowsPageResponse<GroupData>;
