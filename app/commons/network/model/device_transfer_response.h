#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/rows_page_response.h"

// One transfer: 8 keys, every one optional.
struct TransferRecordData {
  std::optional<QString> id;  // sent as cloudShiftId to list the transfer's phones
  std::optional<QString> shiftNo;
  std::optional<QString> userId;
  std::optional<QString> shiftUserId;  // the receiving account's user ID
  std::optional<std::int64_t> cloudCount;
  std::optional<QString> upIds;
  std::optional<QString> createTime;
  std::optional<QString> shiftMobile;  // the receiving account's mobile number

  static TransferRecordData fromJson(const Json& json);
  // All 8 keys in the order above, nulls included.
  Json toJson() const;
};

// One page of transfers.
using DeviceTransferRecordResponse = RowsPageResponse<TransferRecordData>;
