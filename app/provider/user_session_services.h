#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// What the session state (`UserDataNotifier`) asks of the parts of the application around
// it when a session ends or begins. The application root provides the implementation through
// its ProviderContainer (`overrideWith<UserSessionServices>`), forwarding each operation to
// the notifier, database or channel named beside it.
class UserSessionServices {
 public:
  virtual ~UserSessionServices() = default;

  // HomePageNotifier::switchActivePage("device").
  virtual QCoro::Task<void> showDevicePage() = 0;
  // DeviceTreeNotifier::setDeviceTreeType with reset: no tree type, no selection, no sort
  // fields or keyword.
  virtual QCoro::Task<void> resetDeviceTree() = 0;
  // DeviceDataNotifier::clean: "ClearPreviewers" and the device states back to their start.
  virtual QCoro::Task<void> cleanDeviceData() = 0;
  // AppDatabase::clearDevicesData: empties the device and group tables.
  virtual QCoro::Task<void> clearDevicesData() = 0;
  // DeviceCloudNotifier::clearAccount: the account's cloud disk forgotten with its session (its
  // files, the selection and the disk figures), so that the next account never sees them.
  virtual QCoro::Task<void> clearCloudAccount() = 0;
  // TransferDataNotifier::removeAllUploadTasks: the account's uploads end with its session
  // (their temporary copies deleted, the runner's later events ignored), so that none is saved
  // into the next account's cloud disk.
  virtual QCoro::Task<void> clearUploads() = 0;
  // DeviceManagerNotifier::clearSelectedDeviceCloudIds.
  virtual QCoro::Task<void> clearSelectedDeviceCloudIds() = 0;
  // WindowsManagerChannel::switchUser: "SwitchUser" with the account (or the empty text) to
  // the runner; not waited for.
  virtual void tellRunnerUser(const QString& mobile) = 0;
  // user_module::logout (GET "/api/logout"); its answer is ignored.
  virtual QCoro::Task<void> requestLogout() = 0;
};
