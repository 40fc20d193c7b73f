#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "commons/utils/subscription.h"
#include "database/device.h"

class QWidget;

// What the cloud-disk screens need of the device management: the phones selected on the device
// screen, the device tree of the dialogs in its netdisk mode and the phones ticked in it. The
// device management provides the implementation through the ProviderContainer
// (`overrideWith<CloudDeviceServices>`), forwarding each operation to the state named beside it;
// until it does, the cloud disk installs one without phones.
class CloudDeviceServices {
 public:
  virtual ~CloudDeviceServices() = default;

  // DeviceManagerState::selectedDeviceCloudIds: the cloud ids of the phones selected on the
  // device screen's control panel.
  virtual std::vector<QString> selectedDeviceCloudIds() const = 0;
  // DeviceDataState::selectedDevices: the device records selected in the device list.
  virtual std::vector<Device> selectedDevices() const = 0;
  // Calls `listener` whenever either of the two selections above changes.
  [[nodiscard]] virtual Subscription listenSelection(std::function<void()> listener) = 0;

  // DeviceTreeNotifier::setDeviceTreeType({type: DeviceTreeType.netdisk}): a change of mode
  // empties the tree's selection.
  virtual void setNetdiskTreeType() = 0;
  // DeviceTreeNotifier::setDeviceTreeType({type: null}): the tree's mode unset.
  virtual void unsetTreeType() = 0;
  // DeviceTreeState::selectedDevices: the phones ticked in the tree, in the order ticked.
  virtual std::vector<Device> treeSelectedDevices() const = 0;
  // DevicesTreeCommon(DeviceTreeType.netdisk): the selectable device tree (owned by the caller).
  virtual QWidget* buildNetdiskTree() = 0;
};
