#pragma once

#include "provider/purchase_services.h"

class ProviderContainer;

// The application's answers to what the purchase and order screens ask: the home frame through
// HomePageNotifier, the device data through DeviceDataSync and the local device table. The
// selectable device tree has no part of the application behind it yet; until it does, no
// phone is ticked, no tree view is shown and a change of its mode does nothing.
class AppPurchaseServices : public PurchaseServices {
 public:
  explicit AppPurchaseServices(ProviderContainer& container) : _container(container) {}

  int activeHomePage() const override;
  QCoro::Task<void> switchHomePage(QString key) override;
  std::vector<Device> selectedTreeDevices() const override { return {}; }
  void setDeviceTreeType(std::optional<DeviceTreeType>, bool) override {}
  QCoro::Task<void> syncTreeDevicesData() override;
  QCoro::Task<std::vector<Device>> getDevicesInGroup() override;
  Subscription listenDeviceTree(std::function<void()>) override { return Subscription(); }
  QWidget* buildDeviceTree(DeviceTreeType) override { return nullptr; }

 private:
  ProviderContainer& _container;
};
