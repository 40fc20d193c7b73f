#pragma once

#include <functional>

#include "provider/purchase_services.h"

class ProviderContainer;

// The application's answers to what the purchase and order screens ask: the home frame through
// HomePageNotifier, the device data through DeviceDataSync, and the selectable device tree
// through DeviceTreeNotifier with the tree view the device screens build.
class AppPurchaseServices : public PurchaseServices {
 public:
  // Builds the device screens' tree view in a given mode over the container's tree state.
  using TreeBuilder = std::function<QWidget*(ProviderContainer&, DeviceTreeType)>;

  AppPurchaseServices(ProviderContainer& container, TreeBuilder buildTree)
      : _container(container), _buildTree(std::move(buildTree)) {}

  int activeHomePage() const override;
  QCoro::Task<void> switchHomePage(QString key) override;
  std::vector<Device> selectedTreeDevices() const override;
  void setDeviceTreeType(std::optional<DeviceTreeType> type, bool reset) override;
  QCoro::Task<void> syncTreeDevicesData() override;
  QCoro::Task<std::vector<Device>> getDevicesInGroup() override;
  Subscription listenDeviceTree(std::function<void()> listener) override;
  QWidget* buildDeviceTree(DeviceTreeType type) override;

 private:
  ProviderContainer& _container;
  TreeBuilder _buildTree;
};
