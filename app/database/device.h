#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "database/number_value.h"
#include "database/record_fields.h"
#include "database/sql_statement.h"

// One rented cloud phone: a row of the table "devices". Every field may be null; a Device read
// from the table always has its id. Text ids are kept as text here, though the table stores the
// id as its integer row key.
struct Device {
  static constexpr const char* recordName = "Device";

  std::optional<QString> id;
  std::optional<QString> userId;
  std::optional<qint64> authorizedId;
  std::optional<QString> name;
  std::optional<QString> code;
  std::optional<QString> groupId;
  std::optional<QString> type;
  std::optional<QString> skuId;
  std::optional<QString> spuId;
  std::optional<QString> cloudId;  // the pod id given to the runner
  std::optional<qint64> uphoneId;
  std::optional<qint64> accessType;
  std::optional<qint64> isAuthorizedOperate;
  std::optional<qint64> seconds;
  std::optional<QString> endTime;
  std::optional<QString> mark;
  std::optional<qint64> sort;  // position in the user's own order, 1-based
  std::optional<QString> categoryCode;
  std::optional<QString> supplierCode;
  std::optional<QString> aliasSupplierCode;  // the supplier code given to the runner
  std::optional<QString> orderId;
  std::optional<qint64> orderDetailId;
  std::optional<qint64> authType;
  std::optional<qint64> freezeStatus;
  std::optional<qint64> cloudStatus;
  std::optional<QString> uuid;
  std::optional<QString> nickName;
  std::optional<qint64> cityId;
  std::optional<qint64> hasRoot;
  std::optional<QString> now;
  std::optional<QString> categoryId;
  std::optional<qint64> endDateSort;
  std::optional<qint64> connect;
  std::optional<QString> icon;
  std::optional<QString> channel;
  std::optional<QString> serial;
  std::optional<QString> screen;
  std::optional<QString> serveIp;
  std::optional<QString> serverUrl;
  std::optional<QString> brixCloudPhoneDisplay;
  std::optional<Number> price;
  std::optional<qint64> isMacro;
  std::optional<qint64> isBindIp;
  std::optional<QString> shiftTime;

  // The 44 fields in order, each with its JSON key and column name.
  static const std::vector<RecordField<Device>>& fields();

  // Reads the record's own keys of a JSON object; a missing key gives null, a value of another
  // JSON type than the field's fails with RecordTypeError.
  static Device fromJson(const nlohmann::ordered_json& map);
  // All 44 keys in field order, nulls included.
  nlohmann::ordered_json toJson() const;
  // The values of a write: id always, every other field only when it is not null.
  ColumnValues toColumns() const;

  std::size_t hashCode() const;
  // "Device(id: ..., userId: ..., ...)" with all 44 fields.
  QString toString() const;

  bool operator==(const Device& other) const = default;
};

// The phone's id, or an empty text for a record without one.
inline QString idOf(const Device& device) { return device.id.value_or(QString()); }

template <>
struct std::hash<Device> {
  std::size_t operator()(const Device& device) const { return device.hashCode(); }
};
