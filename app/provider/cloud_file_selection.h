#pragma once

// The cloud disk's file selection as the device screens touch it before they open the
// cloud-file dialog (`DeviceCloudNotifier::clearSelected`). The cloud disk provides its
// implementation through the ProviderContainer (`overrideWith<CloudFileSelection>`); until then
// there is no selection to empty.
class CloudFileSelection {
 public:
  virtual ~CloudFileSelection() = default;
  virtual void clearSelected() {}
};
