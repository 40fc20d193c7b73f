#pragma once

class DeviceDialogBuilders;
class ProviderContainer;

// Registers the authorisation and transfer windows for the device screens:
// "deviceAuth" with the page to show first (int 0 … 2) and "deviceTransfer" with its page
// (int 0 … 1). An argument that is not an int opens the first page.
void registerDeviceOwnershipDialogs(DeviceDialogBuilders& builders, ProviderContainer& container);
