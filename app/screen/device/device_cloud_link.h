#pragma once

class ProviderContainer;

// Gives the cloud-disk screens the device management's selections and its dialog tree in the
// netdisk mode (CloudDeviceServices), in place of the cloud disk's stand-in without phones.
void installDeviceCloudServices(ProviderContainer& container);
