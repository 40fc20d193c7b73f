/*
 * Turns a phone's two times into display text plus an urgency flag, leaving the expiry rules to
 * device_expiry.
 */
#include "screen/device/device_time_left.h"

#include "commons/methods.h"
#include "provider/device_expiry.h"

std::optional<DeviceTimeLeft> deviceTimeLeft(const Device& device) {
  const std::optional<qint64> days = device_expiry::daysLeft(device);
  if (!days) return std::nullopt;
  // Dereferencing both times relies on daysLeft answering only when both are present.
  const methods::Duration left = methods::getDuration(*device.now, *device.endTime);
  return DeviceTimeLeft{methods::formatDuration(left), device_expiry::isUrgent(device, *days)};
}
