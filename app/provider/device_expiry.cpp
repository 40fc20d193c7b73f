/*
 * Measures a phone's remaining rental in whole days and picks the listed supplier's phones that
 * are close to their end.
 */
#include "provider/device_expiry.h"

#include <chrono>
#include <exception>

#include "commons/methods.h"

namespace device_expiry {

std::optional<qint64> daysLeft(const Device& device) {
  if (!device.now || !device.endTime) return std::nullopt;
  try {
    const methods::Duration left = methods::getDuration(*device.now, *device.endTime);
    // Both steps truncate toward zero: 71 hours give 2 days, and an end 5 hours past gives 0, not
    // -1.
    return std::chrono::duration_cast<std::chrono::hours>(left).count() / 24;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool isUrgent(const Device& device, qint64 days) {
  return (device.authType.value_or(0) != 2 && days < 7) || days < 3;
}

std::map<QString, std::vector<Device>> expiringBySupplier(const std::vector<Device>& devices) {
  std::vector<Device> expiring;
  for (const Device& device : devices) {
    if (device.supplierCode.value_or(QString()) != kListedSupplier) continue;
    const std::optional<qint64> days = daysLeft(device);
    if (days && isUrgent(device, *days)) expiring.push_back(device);
  }
  // The supplier's key is present even when no phone is expiring; its list is then empty.
  return {{kListedSupplier, std::move(expiring)}};
}

}  // namespace device_expiry
