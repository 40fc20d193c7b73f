#pragma once

#include <QCoro/QCoroTask>
#include <vector>

#include "commons/network/model/cloud_user_file_response.h"

// What the object-storage channel needs of the cloud-disk state (`DeviceCloudNotifier`) when it
// has fetched the user's files. The cloud disk provides the implementation through the
// ProviderContainer (`overrideWith<DeviceCloudServices>`); the channel finds it through
// `native_services` in the container of `Global::ref`.
class DeviceCloudServices {
 public:
  virtual ~DeviceCloudServices() = default;

  // DeviceCloudNotifier::updateCloudFiles: replaces the cloud-disk files of the state.
  virtual void updateCloudFiles(std::vector<UserFileData> files) = 0;
  // DeviceCloudNotifier::updateCloudDisk: fetches the used and total disk size into the state.
  virtual QCoro::Task<void> updateCloudDisk() = 0;
};
