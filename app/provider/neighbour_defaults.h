#pragma once

#include <memory>

class DeviceDataSync;
class ProviderContainer;

// The refresh of the device tables that the application's container provides: the sync of its
// DeviceDataNotifier.
std::unique_ptr<DeviceDataSync> makeAppDeviceDataSync(ProviderContainer& container);

// Registers the application's implementations of the services that the core asks of the
// subsystems around it (UserSessionServices, DeviceDataSync, DevicePurchasePages,
// ScheduledTaskStarter), the device manager's services for the runner's manager channel
// (DeviceManagerServices) and the services that the purchase screens ask of theirs
// (PurchaseServices). Where the subsystem behind a service is not part of the application yet,
// its operations complete at once without effect.
void installNeighbourDefaults(ProviderContainer& container);
