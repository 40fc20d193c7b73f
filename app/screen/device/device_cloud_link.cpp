/*
 * Connects the cloud disk's service interfaces to the device management's notifiers. The two
 * adapters keep no copy of a selection: each call goes through the container to the notifier that
 * owns the state, so callers get the present value. Each adapter holds a reference to the
 * container, which must therefore outlive it.
 */
#include "screen/device/device_cloud_link.h"

#include <memory>

#include "provider/cloud_device_services.h"
#include "provider/cloud_file_selection.h"
#include "provider/device_cloud.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "screen/device/tree/devices_tree_common.h"

namespace {

class DeviceSelectionsForCloud : public CloudDeviceServices {
 public:
  explicit DeviceSelectionsForCloud(ProviderContainer& container) : _container(container) {}

  std::vector<QString> selectedDeviceCloudIds() const override {
    // The ids are copied into a new vector, so the caller's list doesn't change with later
    // selections.
    const auto& ids = _container.read<DeviceManagerNotifier>().state().selectedDeviceCloudIds;
    return {ids.begin(), ids.end()};
  }
  std::vector<Device> selectedDevices() const override {
    return _container.read<DeviceDataNotifier>().state().selectedDevices;
  }
  Subscription listenSelection(std::function<void()> listener) override {
    // One listener serves two notifiers, so it is shared between both callbacks. It gets no
    // arguments and must read the selections itself, and it runs once for each notification of
    // either notifier.
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    auto manager =
        _container.read<DeviceManagerNotifier>().listen([shared](const auto&) { (*shared)(); });
    auto data =
        _container.read<DeviceDataNotifier>().listen([shared](const auto&) { (*shared)(); });
    // Both subscriptions move into one shared pair, so the cancel function can be copied while
    // each subscription exists once. Cancelling the returned one ends both.
    auto both = std::make_shared<std::pair<Subscription, Subscription>>(std::move(manager),
                                                                        std::move(data));
    return Subscription([both] {
      both->first.cancel();
      both->second.cancel();
    });
  }
  void setNetdiskTreeType() override {
    _container.read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::netdisk);
  }
  void unsetTreeType() override { _container.read<DeviceTreeNotifier>().setDeviceTreeType(); }
  std::vector<Device> treeSelectedDevices() const override {
    // This is the selection made in the dialog tree, kept apart from the device data's selection
    // that selectedDevices returns.
    return _container.read<DeviceTreeNotifier>().state().selectedDevices;
  }
  QWidget* buildNetdiskTree() override {
    // Created without a parent, so the caller has to place it in a layout or delete it.
    return new DevicesTreeCommon(_container, DeviceTreeType::netdisk);
  }

 private:
  ProviderContainer& _container;
};

// The control panel empties the cloud disk's file selection before it opens the file dialog.
class CloudFileSelectionOfDisk : public CloudFileSelection {
 public:
  explicit CloudFileSelectionOfDisk(ProviderContainer& container) : _container(container) {}
  void clearSelected() override { _container.read<DeviceCloudNotifier>().clearSelected(); }

 private:
  ProviderContainer& _container;
};

}  // namespace

void installDeviceCloudServices(ProviderContainer& container) {
  container.overrideWith<CloudDeviceServices>(
      [](ProviderContainer& c) { return std::make_unique<DeviceSelectionsForCloud>(c); });
  container.overrideWith<CloudFileSelection>(
      [](ProviderContainer& c) { return std::make_unique<CloudFileSelectionOfDisk>(c); });
}
