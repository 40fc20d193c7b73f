#include "provider/neighbour_defaults.h"

#include <memory>

#include "provider/app_purchase_services.h"
#include "provider/app_session_services.h"
#include "provider/cloud_disk_install.h"
#include "provider/device_data.h"
#include "provider/device_data_sync.h"
#include "provider/device_manager.h"
#include "provider/device_purchase.h"
#include "provider/device_purchase_pages.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task.h"
#include "provider/scheduled_task_starter.h"

namespace {

// The device tables refreshed from the server through the device page's data state, which also
// re-reads the phones placed in the control area.
class AppDeviceDataSync : public DeviceDataSync {
 public:
  explicit AppDeviceDataSync(ProviderContainer& container) : _container(container) {}

  QCoro::Task<void> syncDevicesData(std::optional<QString> groupId, bool withDetail,
                                    std::optional<int> withScheduledTaskStatus) override {
    SyncDevicesArgs args{.groupId = std::move(groupId), .withDetail = withDetail};
    if (withScheduledTaskStatus) args.withScheduledTaskStatus = *withScheduledTaskStatus;
    auto syncing = _container.read<DeviceDataNotifier>().syncDevicesData(std::move(args));
    co_await std::move(syncing);
  }

 private:
  ProviderContainer& _container;
};

// The purchase page's sub-pages, chosen through the purchase state.
class AppPurchasePages : public DevicePurchasePages {
 public:
  explicit AppPurchasePages(ProviderContainer& container) : _container(container) {}
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page, bool animate) override {
    return _container.read<DevicePurchaseNotifier>().switchActivePage(std::move(page), animate);
  }

 private:
  ProviderContainer& _container;
};

// The recurring tasks of the promotions.
class AppScheduledTasks : public ScheduledTaskStarter {
 public:
  explicit AppScheduledTasks(ProviderContainer& container) : _container(container) {}
  void startTask(std::set<ScheduledTask> tasks) override {
    _container.read<ScheduledTaskNotifier>().startTask(std::move(tasks));
  }

 private:
  ProviderContainer& _container;
};

}  // namespace

std::unique_ptr<DeviceDataSync> makeAppDeviceDataSync(ProviderContainer& container) {
  return std::make_unique<AppDeviceDataSync>(container);
}

void installNeighbourDefaults(ProviderContainer& container) {
  container.overrideWith<UserSessionServices>(
      [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
  container.overrideWith<DeviceDataSync>(
      [](ProviderContainer& c) { return makeAppDeviceDataSync(c); });
  // The runner's manager channel asks the device manager through these.
  device_manager::provideServices(container);
  container.overrideWith<DevicePurchasePages>(
      [](ProviderContainer& c) { return std::make_unique<AppPurchasePages>(c); });
  container.overrideWith<ScheduledTaskStarter>(
      [](ProviderContainer& c) { return std::make_unique<AppScheduledTasks>(c); });
  // The shell gives it the device management's tree view (installDevicePurchaseTree).
  container.overrideWith<PurchaseServices>(
      [](ProviderContainer& c) { return std::make_unique<AppPurchaseServices>(c, nullptr); });
  installCloudDisk(container);
}
