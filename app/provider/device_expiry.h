#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "database/device.h"

namespace device_expiry {

// The supplier whose expiring phones the device lists show.
inline const QString kListedSupplier = QStringLiteral("lumoyun");

// Whole days from the phone's `now` to its `endTime`, truncated toward zero (negative once it
// has expired); none when either time is missing or unreadable.
std::optional<qint64> daysLeft(const Device& device);

// Whether the time left is drawn as a warning: fewer than 3 whole days, or fewer than 7 for a
// phone that is not lent to this account.
bool isUrgent(const Device& device, qint64 days);

// The expiring phones per supplier code, as the device lists read them: the phones of the
// listed supplier whose time left is a warning, in the given order.
std::map<QString, std::vector<Device>> expiringBySupplier(const std::vector<Device>& devices);

}  // namespace device_expiry
