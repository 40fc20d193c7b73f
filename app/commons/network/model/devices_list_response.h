#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// One rented phone as the server describes it: 47 keys, every one optional. The local device
// row is built from toJson(), which reads the fields typed `Json` (any value) itself.
struct DeviceData {
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  Json id;  // key of the local row; sent as upIds, productIds or userProductIds
  Json userId;
  Json authorizedId;
  std::optional<QString> name;
  std::optional<QString> code;
  Json groupId;
  std::optional<QString> type;
  Json skuId;
  Json spuId;
  std::optional<QString> cloudId;  // the pod id
  Json uphoneId;
  std::optional<std::int64_t> accessType;
  std::optional<std::int64_t> isAuthorizedOperate;  // lent to this account: 1 control, 0 watch
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> seconds;
  std::optional<QString> endTime;
  Json mark;
  Json sort;
  std::optional<QString> categoryCode;
  std::optional<QString> supplierCode;  // "lumoyun", "baiduyun", "zijieyun"
  std::optional<QString> aliasSupplierCode;
  Json orderId;
  std::optional<std::int64_t> orderDetailId;
  std::optional<std::int64_t> authType;  // 0 own, 1 lent to another account, 2 lent to this one
  std::optional<std::int64_t> freezeStatus;
  std::optional<std::int64_t> cloudStatus;
  Json uuid;
  std::optional<QString> nickName;
  Json cityId;
  std::optional<std::int64_t> hasRoot;
  std::optional<QString> now;  // the server's current time
  Json categoryId;
  Json endDateSort;
  Json connect;
  Json icon;
  Json channel;
  Json serial;
  Json screen;
  Json serveIp;
  Json serverUrl;
  Json brixCloudPhoneDisplay;
  Json price;
  std::optional<std::int64_t> isMacro;   // 1: part of a scheduled-restart task
  std::optional<std::int64_t> isBindIp;  // 1: the phone has its own bound IP address
  std::optional<QString> shiftTime;      // time of the last transfer

  static DeviceData fromJson(const Json& json);
  // All 47 keys in the order above, nulls included, each value as decoded.
  Json toJson() const;
};

// The answer of the device list.
struct DevicesListResponse {
  std::optional<QString> msg;
  std::optional<std::int64_t> code;
  // Absent when the answer has no data; empty unless the code is 200.
  std::optional<std::vector<DeviceData>> data;

  static DevicesListResponse fromJson(const Json& json);
};
