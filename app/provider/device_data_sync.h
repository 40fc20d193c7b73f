#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// What the device management offers for refreshing the device data
// (`DeviceDataNotifier::syncDevicesData`); the application root provides the implementation
// through its ProviderContainer (`overrideWith<DeviceDataSync>`).
class DeviceDataSync {
 public:
  virtual ~DeviceDataSync() = default;

  // Shows the loading overlay "同步云机数据...", syncs the server's groups and devices into the
  // local tables (`AppDatabase::syncDevicesData` with the same arguments), re-reads the selected
  // devices and deselects those that are gone, frozen or whose authorisation changed (dropping
  // their connection tokens), and publishes the new selection. Never fails: a failure shows a
  // failure toast (an AppException's message, or "云机数据同步失败: " and the error); the
  // loading overlay is always closed. A sync whose session ends meanwhile shows nothing and ends
  // its caller's step with it (CallOfEndedSession).
  virtual QCoro::Task<void> syncDevicesData(
      std::optional<QString> groupId = std::nullopt, bool withDetail = true,
      std::optional<int> withScheduledTaskStatus = std::nullopt) = 0;
};
