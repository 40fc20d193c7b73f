/*
 * Does for groups what Device does for phones: one list of keys and members serves the JSON,
 * column, hash and text forms. Only reading JSON differs, as it insists on an id.
 */
#include "database/device_group.h"

const std::vector<RecordField<DeviceGroup>>& DeviceGroup::fields() {
  static const std::vector<RecordField<DeviceGroup>> list{
      {"id", &DeviceGroup::id},
      {"name", &DeviceGroup::name},
      {"sort", &DeviceGroup::sort},
      {"userId", &DeviceGroup::userId},
      {"parentId", &DeviceGroup::parentId},
      {"supplierCode", &DeviceGroup::supplierCode},
      {"categoryId", &DeviceGroup::categoryId},
      {"isDefault", &DeviceGroup::isDefault},
      {"userProducts", &DeviceGroup::userProducts},
      {"userProductCount", &DeviceGroup::userProductCount},
      {"createTime", &DeviceGroup::createTime},
      {"updateTime", &DeviceGroup::updateTime},
      {"status", &DeviceGroup::status},
  };
  return list;
}

DeviceGroup DeviceGroup::fromJson(const nlohmann::ordered_json& map) {
  DeviceGroup group = record_fields::fromJson<DeviceGroup>(map);
  // Checked after the conversion, so a value of a wrong type is reported first. A missing key and
  // an explicit null both end here as an empty optional; an empty text counts as an id.
  if (!group.id) throw RecordTypeError("DeviceGroup.id: required, found none");
  return group;
}

nlohmann::ordered_json DeviceGroup::toJson() const { return record_fields::toJson(*this); }

ColumnValues DeviceGroup::toColumns() const { return record_fields::toColumns(*this); }

std::size_t DeviceGroup::hashCode() const { return record_fields::hash(*this); }

QString DeviceGroup::toString() const { return record_fields::toString(*this); }
