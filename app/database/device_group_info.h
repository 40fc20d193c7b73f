#pragma once

#include <optional>
#include <vector>

#include "database/device_group.h"
#include "database/sql_result.h"

// One raw row of the group summary, read by result column name ("grpId", "grpName",
// "isDefault", "dvsCount"); every field may be null.
struct DeviceGroupInfoResult {
  std::optional<QString> grpId;
  std::optional<QString> grpName;
  std::optional<qint64> isDefault;
  std::optional<qint64> dvsCount;

  static DeviceGroupInfoResult map(const SqlRow& row);
};

// What the group views show: a group holding only its id, name and isDefault, and the number of
// its devices that pass the query's filters.
struct DeviceGroupInfo {
  DeviceGroup group;
  std::optional<qint64> dvsCount;

  static DeviceGroupInfo fromResult(const DeviceGroupInfoResult& result);
  // Every row of a group summary, in order.
  static std::vector<DeviceGroupInfo> fromRows(const SqlResult& rows);
};
