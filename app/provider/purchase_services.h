#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "commons/device_tree_type.h"
#include "commons/utils/subscription.h"
#include "database/device.h"

class QWidget;

// What the purchase and order screens ask of the parts of the application around them: the
// home frame's pages and the selectable device tree of device management. The application root
// provides the implementation through its ProviderContainer (`overrideWith<PurchaseServices>`),
// forwarding each operation to the notifier or view named beside it.
class PurchaseServices {
 public:
  virtual ~PurchaseServices() = default;

  // --- Home frame ---

  // HomePageState's active page index: 0 device, 1 purchase, 2 cloud, 3 customer, 4 user.
  virtual int activeHomePage() const = 0;
  // HomePageNotifier::switchActivePage(key).
  virtual QCoro::Task<void> switchHomePage(QString key) = 0;

  // --- Selectable device tree ---

  // DeviceTreeState::selectedDevices: the ticked phones in the order ticked, without repeats.
  virtual std::vector<Device> selectedTreeDevices() const = 0;
  // DeviceTreeNotifier::setDeviceTreeType(type, reset); no type is unset.
  virtual void setDeviceTreeType(std::optional<DeviceTreeType> type, bool reset) = 0;
  // DeviceTreeNotifier::syncDevicesData: groups and devices from the server into the local
  // tables, with its own loading text and failure toast.
  virtual QCoro::Task<void> syncTreeDevicesData() = 0;
  // DeviceTreeState::getDevicesInGroup: every local device matching the tree's search keyword.
  virtual QCoro::Task<std::vector<Device>> getDevicesInGroup() = 0;
  // Calls `listener` after every change of the device tree's state.
  [[nodiscard]] virtual Subscription listenDeviceTree(std::function<void()> listener) = 0;
  // DevicesTreeCommon(type): the tree view with its check boxes in that mode.
  virtual QWidget* buildDeviceTree(DeviceTreeType type) = 0;
};
