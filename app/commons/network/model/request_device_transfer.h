#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Transfers phones to another account.
struct DeviceTransferOther {
  std::optional<std::vector<QString>> upIds;  // phone ids
  std::optional<QString> mobile;              // the receiver's mobile number or user ID
  std::optional<std::int64_t> reset;          // 1: factory reset after the transfer
  std::optional<QString> code;                // this account's security code
  std::optional<std::int64_t> ipTransfer;     // 1: the bound IP addresses move with the phones

  // {"upIds", "mobile", "reset", "codeMobile", "code", "codeType", "ipTransfer"}, nulls
  // included; "codeMobile" is always null and "codeType" always 1.
  Json toJson() const;
};
