#pragma once

#include <memory>

class DeviceDataSync;
class ProviderContainer;

// The refresh of the device tables that the application's container provides: the sync of its
// DeviceDataNotifier.
std::unique_ptr<DeviceDataSync> makeAppDeviceDataSync(ProviderContainer& container);

// Registers the application's implementations of the services that the core asks of the
// subsystems around it (UserSessionServices, DeviceDataSync, DevicePurchasePages,
// ScheduledTaskStarter), that the purchase screens ask of theirs (PurchaseServices) and the
// cloud disk's (installCloudDisk), and the device manager's services for the runner's manager
// channel (DeviceManagerServices).
void installNeighbourDefaults(ProviderContainer& container);
