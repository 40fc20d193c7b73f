#pragma once

#include <memory>

class DeviceDataSync;
class ProviderContainer;

// The refresh of the device tables that the application's container provides.
std::unique_ptr<DeviceDataSync> makeAppDeviceDataSync();

// Registers the application's implementations of the services that the core asks of the
// subsystems around it (UserSessionServices, DeviceDataSync, DevicePurchasePages,
// ScheduledTaskStarter). Where the subsystem behind a service is not part of the application
// yet, its operations complete at once without effect.
void installNeighbourDefaults(ProviderContainer& container);
