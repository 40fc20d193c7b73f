#include "provider/neighbour_defaults.h"

#include <memory>

#include "provider/app_session_services.h"
#include "provider/device_data.h"
#include "provider/device_data_sync.h"
#include "provider/device_manager.h"
#include "provider/device_purchase_pages.h"
#include "provider/provider_container.h"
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

// Until the purchase page provides its sub-pages.
class NoPurchasePages : public DevicePurchasePages {
 public:
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage>, bool) override { co_return; }
};

// Until the purchase subsystem provides its recurring tasks.
class NoScheduledTasks : public ScheduledTaskStarter {
 public:
  void startTask(std::set<ScheduledTask>) override {}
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
      [](ProviderContainer&) { return std::make_unique<NoPurchasePages>(); });
  container.overrideWith<ScheduledTaskStarter>(
      [](ProviderContainer&) { return std::make_unique<NoScheduledTasks>(); });
}
