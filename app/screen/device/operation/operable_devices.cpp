/*
 * Narrows the selected phones to those a batch operation may act on and turns such rows into id
 * lists. A row from the device data's selection must also be in the device manager's ticked set,
 * then pass the right-to-operate test. Each step keeps the incoming order.
 */
#include "screen/device/operation/operable_devices.h"

#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"

namespace operable_devices {

// Both conditions are needed to refuse: authType 2 with isAuthorizedOperate 1 passes.
bool isOperable(const Device& device) {
  return !(device.authType == 2 && device.isAuthorizedOperate == 0);
}

std::vector<Device> tickedRows(ProviderContainer& container) {
  const OrderedIdSet& ticked = container.read<DeviceManagerNotifier>().state().selectedDeviceIds;
  std::vector<Device> rows;
  for (const Device& device : container.read<DeviceDataNotifier>().state().selectedDevices) {
    // A row without an id is dropped before the optional is dereferenced.
    if (device.id && ticked.contains(*device.id)) rows.push_back(device);
  }
  return rows;
}

std::vector<Device> operableOnly(const std::vector<Device>& devices) {
  std::vector<Device> operable;
  for (const Device& device : devices) {
    if (isOperable(device)) operable.push_back(device);
  }
  return operable;
}

std::vector<Device> operableTickedRows(ProviderContainer& container) {
  return operableOnly(tickedRows(container));
}

std::vector<QString> idsOf(const std::vector<Device>& devices) {
  std::vector<QString> ids;
  // A missing id becomes an empty string instead of being skipped, so index i still belongs to row
  // i.
  for (const Device& device : devices) ids.push_back(device.id.value_or(QString()));
  return ids;
}

std::vector<QString> cloudIdsOf(const std::vector<Device>& devices) {
  std::vector<QString> ids;
  for (const Device& device : devices) ids.push_back(device.cloudId.value_or(QString()));
  return ids;
}

}  // namespace operable_devices
