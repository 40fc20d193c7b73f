#pragma once

#include "provider/user_session_services.h"

class ProviderContainer;

// The application's answers to what the session asks when a session ends or begins: the home
// frame's page, the dialog tree, the device page's data and the device manager (previews and
// control windows end in the runner), the device tables, the cloud-disk selection and uploads,
// the runner's user switch and the logout request.
class AppSessionServices : public UserSessionServices {
 public:
  explicit AppSessionServices(ProviderContainer& container) : _container(container) {}

  QCoro::Task<void> showDevicePage() override;
  QCoro::Task<void> resetDeviceTree() override;
  QCoro::Task<void> cleanDeviceData() override;
  QCoro::Task<void> clearDevicesData() override;
  QCoro::Task<void> clearCloudAccount() override;
  QCoro::Task<void> clearUploads() override;
  QCoro::Task<void> clearSelectedDeviceCloudIds() override;
  void tellRunnerUser(const QString& mobile) override;
  QCoro::Task<void> requestLogout() override;

 private:
  ProviderContainer& _container;
};
