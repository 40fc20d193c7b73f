/*
 * Carries out the separate steps of ending or beginning a session, each by one call to a notifier,
 * the database, the runner's channel or the server. Steps that finish at once are still
 * coroutines, so the caller can await them all alike. Only the message to the runner is sent
 * without waiting.
 */
#include "provider/app_session_services.h"

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/user_module.h"
#include "database/app_database.h"
#include "provider/device_cloud.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/device_tree.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"
#include "provider/transfer_data.h"

QCoro::Task<void> AppSessionServices::showDevicePage() {
  auto switching = _container.read<HomePageNotifier>().switchActivePage(
      HomePageSelector(QStringLiteral("device")));
  co_await std::move(switching);
}

QCoro::Task<void> AppSessionServices::resetDeviceTree() {
  // An empty type leaves the tree without a mode, and the reset flag is passed as true with it.
  _container.read<DeviceTreeNotifier>().setDeviceTreeType(std::nullopt, true);
  co_return;
}

QCoro::Task<void> AppSessionServices::cleanDeviceData() {
  auto cleaning = _container.read<DeviceDataNotifier>().clean();
  co_await std::move(cleaning);
}

QCoro::Task<void> AppSessionServices::clearDevicesData() {
  auto clearing = Global::database().clearDevicesData();
  co_await std::move(clearing);
}

QCoro::Task<void> AppSessionServices::clearCloudAccount() {
  _container.read<DeviceCloudNotifier>().clearAccount();
  co_return;
}

QCoro::Task<void> AppSessionServices::clearUploads() {
  _container.read<TransferDataNotifier>().removeAllUploadTasks();
  co_return;
}

QCoro::Task<void> AppSessionServices::clearSelectedDeviceCloudIds() {
  _container.read<DeviceManagerNotifier>().clearSelectedDeviceCloudIds();
  co_return;
}

namespace {

// The number is taken by value because the coroutine outlives the call that starts it: its frame
// needs a copy that stays valid while the reply is awaited.
QCoro::Task<void> sendSwitchUser(QString mobile) {
  auto reply = WindowsManagerChannel::initialize().switchUser(mobile);
  co_await std::move(reply);  // the runner's answer carries nothing
}

}  // namespace

void AppSessionServices::tellRunnerUser(const QString& mobile) {
  startDetached(sendSwitchUser(mobile));
}

QCoro::Task<void> AppSessionServices::requestLogout() {
  auto request = user_module::logout();
  // Only the content of the answer is ignored: an exception from the request still reaches whoever
  // awaits this task.
  co_await std::move(request);  // the answer does not matter
}
