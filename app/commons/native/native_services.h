#pragma once

#include <functional>

class DeviceCloudServices;
class DeviceManagerServices;
class TransferDataServices;

// Where the native channels find the application's state behind their events: the device
// manager, the cloud disk and the transfer list. The providers install the lookups when their
// container becomes the one that code outside the screens reads; without them, and while no
// such container exists, each lookup finds none and the channels act as if no user were
// logged in.
namespace native_services {

struct Lookups {
  std::function<DeviceManagerServices*()> deviceManager;
  std::function<TransferDataServices*()> transferData;
  std::function<DeviceCloudServices*()> deviceCloud;
};

// Replaces the lookups; an empty one finds none.
void install(Lookups lookups);

DeviceManagerServices* deviceManager();
TransferDataServices* transferData();
DeviceCloudServices* deviceCloud();

}  // namespace native_services
