#pragma once

#include <optional>

#include "database/device.h"

// What the device screens pass (as std::any) to the dialog under
// "deviceOperationConfirmationDialog": the consent to operate a phone lent out or lent to this
// account. `authType` is the authorisation that asks (1 lent out, 2 lent to this account);
// `source` tells where it was asked from (2: the device list; none: the control panel).
struct DeviceOperationConfirmationArgs {
  qint64 authType = 0;
  Device device{};
  std::optional<int> source = std::nullopt;
};
