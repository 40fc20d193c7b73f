/*
 * Turns the group summary's rows into groups with their device counts, first reading cells by
 * column name and then filling a partly empty DeviceGroup.
 */
#include "database/device_group_info.h"

#include "database/record_fields.h"

DeviceGroupInfoResult DeviceGroupInfoResult::map(const SqlRow& row) {
  using namespace record_fields;
  constexpr const char* kRecord = "DeviceGroupInfoResult";
  // Values are matched to members by position, so this order must follow the struct's declaration;
  // swapping the two texts would still compile.
  return DeviceGroupInfoResult{
      textFromCell(row.find(QStringLiteral("grpId")), kRecord, "grpId"),
      textFromCell(row.find(QStringLiteral("grpName")), kRecord, "grpName"),
      integerFromCell(row.find(QStringLiteral("isDefault")), kRecord, "isDefault"),
      integerFromCell(row.find(QStringLiteral("dvsCount")), kRecord, "dvsCount"),
  };
}

DeviceGroupInfo DeviceGroupInfo::fromResult(const DeviceGroupInfoResult& result) {
  // The id is not checked here, so a null grpId gives a group without one.
  DeviceGroup group;
  group.id = result.grpId;
  group.name = result.grpName;
  group.isDefault = result.isDefault;
  return DeviceGroupInfo{std::move(group), result.dvsCount};
}

std::vector<DeviceGroupInfo> DeviceGroupInfo::fromRows(const SqlResult& rows) {
  std::vector<DeviceGroupInfo> infos;
  infos.reserve(rows.size());
  for (const SqlRow& row : rows) infos.push_back(fromResult(DeviceGroupInfoResult::map(row)));
  return infos;
}
