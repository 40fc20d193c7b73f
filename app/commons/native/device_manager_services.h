#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// What the manager channel's events need of the device manager state (`DeviceManagerNotifier`
// and its `DeviceManagerState`). The device screens provide the implementation through the
// ProviderContainer (`overrideWith<DeviceManagerServices>`), forwarding each operation to the
// notifier; the channel finds it through `native_services` in the container of `Global::ref`.
class DeviceManagerServices {
 public:
  virtual ~DeviceManagerServices() = default;

  // The device's connection entry in `DeviceManagerState::tokensCacheMap` ({"podId",
  // "connectUrl", "connectPort", "connectToken", "state", "textureId"}), none without one.
  virtual std::optional<Json> connectionEntry(const QString& deviceId) const = 0;
  // DeviceManagerNotifier::modifyDeviceToken: merges the update into the device's entry and
  // publishes; a device without an entry is left alone.
  virtual void modifyDeviceToken(const QString& deviceId, const Json& update) = 0;
  // DeviceManagerNotifier::onControllerVisible: the device's control window opened or closed.
  virtual void onControllerVisible(const QString& deviceId, bool shown) = 0;
  // DeviceManagerNotifier::setPhoneSwipe: code 200 starts, 201 stops the shake simulation.
  virtual void setPhoneSwipe(const QString& deviceId, std::int64_t code) = 0;
  // DeviceManagerNotifier::hintOperateFormOver: the notice about too many control windows.
  virtual void hintOperateFormOver() = 0;
};
