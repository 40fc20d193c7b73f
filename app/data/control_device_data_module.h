#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "commons/native/pod_record.h"
#include "commons/utils/subscription.h"

// The channel record of one controlled device: the pod record sent for it.
struct RequestChannelDevice {
  PodRecord pod;
};

// The application-wide list of controlled devices: their ids, a second list of ids (group ids
// where a caller passes one) and each device's channel record. A change notifier: listeners
// are called synchronously, in the order they were added, on notifyListeners. The one instance
// is kept by Global (Global::controlDeviceDataModule) and is never reset.
class ControlDeviceDataModule {
 public:
  ControlDeviceDataModule() = default;
  ControlDeviceDataModule(const ControlDeviceDataModule&) = delete;
  ControlDeviceDataModule& operator=(const ControlDeviceDataModule&) = delete;

  QStringList controlledDeviceIds;
  QStringList controlledGroupIds;
  QMap<QString, RequestChannelDevice> channelDevices;

  // Removes the first occurrence of `extra` (when given) from controlledGroupIds, the id's
  // channel record and the first occurrence of the id from controlledDeviceIds, then notifies
  // the listeners whether or not anything was removed.
  void removeControl(const QString& id, const std::optional<QString>& extra);
  // Removes the id's entry from channelDevices.
  void removeChannelData(const QString& id);

  // Calls `listener` at every notifyListeners until the subscription ends.
  [[nodiscard]] Subscription addListener(std::function<void()> listener);
  void notifyListeners();

 private:
  struct Listeners {
    std::uint64_t nextId = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> entries;
  };
  std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
};
