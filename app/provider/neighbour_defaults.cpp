#include "provider/neighbour_defaults.h"

#include <memory>

#include "provider/app_session_services.h"
#include "provider/device_data_sync.h"
#include "provider/device_purchase_pages.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task_starter.h"

namespace {

// Until the device management provides the sync.
class NoDeviceDataSync : public DeviceDataSync {
 public:
  QCoro::Task<void> syncDevicesData(std::optional<QString>, bool, std::optional<int>) override {
    co_return;
  }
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

void installNeighbourDefaults(ProviderContainer& container) {
  container.overrideWith<UserSessionServices>(
      [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
  container.overrideWith<DeviceDataSync>(
      [](ProviderContainer&) { return std::make_unique<NoDeviceDataSync>(); });
  container.overrideWith<DevicePurchasePages>(
      [](ProviderContainer&) { return std::make_unique<NoPurchasePages>(); });
  container.overrideWith<ScheduledTaskStarter>(
      [](ProviderContainer&) { return std::make_unique<NoScheduledTasks>(); });
}
