#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// One authorisation: 20 keys, every one optional.
struct AuthRecordData {
  std::optional<QString> createTime;  // start of the authorisation
  std::optional<QString> updateTime;
  std::optional<QString> id;      // used to add time and to end the authorisation
  std::optional<QString> authId;  // the lending account's user ID
  std::optional<QString> authMobile;
  std::optional<QString> authName;
  std::optional<QString> authedId;  // the receiving account's user ID
  std::optional<QString> authedName;
  std::optional<QString> endTime;      // end of the authorisation
  std::optional<QString> repayTime;    // when an ended authorisation ended
  std::optional<QString> authEndTime;  // end of the phone's rental
  std::optional<std::int64_t> hour;
  std::optional<QString> productId;
  std::optional<std::int64_t> status;
  std::optional<QString> productName;
  std::optional<QString> authedMobile;
  std::optional<QString> productType;  // the phone's model
  std::optional<QString> authedProductId;
  std::optional<QString> spuId;
  std::optional<QString> optImgUrl;

  static AuthRecordData fromJson(const Json& json);
  // All 20 keys in the order above, nulls included.
  Json toJson() const;
};

// One page of authorisation records.
struct DeviceAuthRecordResponse {
  std::optional<QString> msg;
  std::optional<std::int64_t> code;
  std::optional<std::int64_t> total;  // records of all pages
  std::optional<std::vector<AuthRecordData>> data;

  static DeviceAuthRecordResponse fromJson(const Json& json);
};
