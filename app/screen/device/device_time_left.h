#pragma once

#include <QString>
#include <optional>

#include "database/device.h"

// A phone's remaining rental time as the device rows show it.
struct DeviceTimeLeft {
  QString text;  // "5天", "2天3小时" ...
  bool urgent = false;
};

// The time from the phone's `now` to its `endTime`; urgent (drawn red) with fewer than 3 whole
// days left, or fewer than 7 for a phone that is not lent to this account. None when either time
// is missing or unreadable.
std::optional<DeviceTimeLeft> deviceTimeLeft(const Device& device);
