#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "database/record_fields.h"
#include "database/sql_statement.h"

// One group of phones: a row of the table "device_groups". The id is required; every other
// field may be null (an INSERT then gives sort 0 and status 1, the columns' defaults).
struct DeviceGroup {
  static constexpr const char* recordName = "DeviceGroup";

  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<qint64> sort;  // position in the user's own group order, 1-based
  std::optional<QString> userId;
  std::optional<qint64> parentId;
  std::optional<QString> supplierCode;
  std::optional<qint64> categoryId;
  std::optional<qint64> isDefault;
  std::optional<QString> userProducts;
  std::optional<qint64> userProductCount;
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<qint64> status;

  // The 13 fields in order, each with its JSON key and column name.
  static const std::vector<RecordField<DeviceGroup>>& fields();

  // As Device::fromJson; also fails when "id" is missing or null.
  static DeviceGroup fromJson(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  ColumnValues toColumns() const;

  std::size_t hashCode() const;
  QString toString() const;

  bool operator==(const DeviceGroup& other) const = default;
};

template <>
struct std::hash<DeviceGroup> {
  std::size_t operator()(const DeviceGroup& group) const { return group.hashCode(); }
};
