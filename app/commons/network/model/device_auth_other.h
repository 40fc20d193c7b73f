#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Lends phones to another account for a time; sent as the query, with no body.
struct DeviceAuthOther {
  std::optional<std::vector<QString>> productIds;  // phone ids
  std::optional<QString> mobile;                   // the receiver's mobile number or user ID
  std::optional<QString> code;                     // this account's security code
  std::optional<std::int64_t> hour;  // days * 24 + hours as entered; sent in every case
  std::optional<std::int64_t> isAuthorizedOperate;  // 1 the receiver may control, 0 only watch
  std::optional<std::int64_t> isResidue;            // 1 all the remaining rental time, 0 `hour`

  // {"productIds", "mobile", "code", "day", "hour", "isAuthorizedOperate", "isResidue"}, nulls
  // included; "day" is always null (the bare key in the query).
  Json toJson() const;
};
