#pragma once

class DeviceDialogBuilders;
class ProviderContainer;

// Registers the cloud disk's dialogs that the device screens open by tag: "cloudFileSelect"
// (the same dialog for installing apps, pushing files and uninstalling apps, so the builder's
// argument is not read), and "uploadingFileDialog", the upload progress window that the
// object-storage channel opens. The dialogs are built over `container`.
void registerCloudDiskDialogs(DeviceDialogBuilders& builders, ProviderContainer& container);
