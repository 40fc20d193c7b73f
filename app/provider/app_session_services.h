#pragma once

#include "provider/user_session_services.h"

class ProviderContainer;

// The application's answers to what the session asks when a session ends or begins: the home
// frame's page, the device tables, the runner's user switch and the logout request. The device
// tree, the device data and the cloud-disk selection have no part of the application behind
// them yet; until they do, their steps complete at once without effect.
class AppSessionServices : public UserSessionServices {
 public:
  explicit AppSessionServices(ProviderContainer& container) : _container(container) {}

  QCoro::Task<void> showDevicePage() override;
  QCoro::Task<void> resetDeviceTree() override;
  QCoro::Task<void> cleanDeviceData() override;
  QCoro::Task<void> clearDevicesData() override;
  QCoro::Task<void> clearCloudFileSelection() override;
  QCoro::Task<void> clearSelectedDeviceCloudIds() override;
  void tellRunnerUser(const QString& mobile) override;
  QCoro::Task<void> requestLogout() override;

 private:
  ProviderContainer& _container;
};
