/*
 * Forwards the purchase screens' questions and commands to the home page and device tree
 * notifiers. The container is asked anew on each call, so this object keeps no screen state of its
 * own, only the container reference and the tree builder it was given.
 */
#include "provider/app_purchase_services.h"

#include "provider/device_tree.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"

int AppPurchaseServices::activeHomePage() const {
  return _container.read<HomePageNotifier>().state().activePage;
}

QCoro::Task<void> AppPurchaseServices::switchHomePage(QString key) {
  return _container.read<HomePageNotifier>().switchActivePage(std::move(key));
}

std::vector<Device> AppPurchaseServices::selectedTreeDevices() const {
  return _container.read<DeviceTreeNotifier>().state().selectedDevices;
}

void AppPurchaseServices::setDeviceTreeType(std::optional<DeviceTreeType> type, bool reset) {
  _container.read<DeviceTreeNotifier>().setDeviceTreeType(type, reset);
}

QCoro::Task<void> AppPurchaseServices::syncTreeDevicesData() {
  return _container.read<DeviceTreeNotifier>().syncDevicesData();
}

QCoro::Task<std::vector<Device>> AppPurchaseServices::getDevicesInGroup() {
  return _container.read<DeviceTreeNotifier>().state().getDevicesInGroup();
}

Subscription AppPurchaseServices::listenDeviceTree(std::function<void()> listener) {
  // The notifier passes its new state to listeners, but this interface promises only a signal, so
  // the wrapper drops the argument.
  return _container.read<DeviceTreeNotifier>().listen(
      [listener = std::move(listener)](const DeviceTreeState&) { listener(); });
}

QWidget* AppPurchaseServices::buildDeviceTree(DeviceTreeType type) {
  // Without a builder the result is null, which the caller has to expect.
  return _buildTree ? _buildTree(_container, type) : nullptr;
}
