#include "screen/device/device_time_left.h"

#include <chrono>

#include "commons/methods.h"

std::optional<DeviceTimeLeft> deviceTimeLeft(const Device& device) {
  if (!device.now || !device.endTime) return std::nullopt;
  try {
    const methods::Duration left = methods::getDuration(*device.now, *device.endTime);
    const auto days = std::chrono::duration_cast<std::chrono::hours>(left).count() / 24;
    const bool urgent = (device.authType.value_or(0) != 2 && days < 7) || days < 3;
    return DeviceTimeLeft{methods::formatDuration(left), urgent};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
