#include "provider/neighbour_defaults.h"

#include <memory>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "database/app_database.h"
#include "provider/app_session_services.h"
#include "provider/device_data_sync.h"
#include "provider/device_purchase_pages.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task_starter.h"

namespace {

// The device tables refreshed from the server under the loading overlay. The device selection
// that the device management keeps comes with it; until then there is none to re-read.
class AppDeviceDataSync : public DeviceDataSync {
 public:
  QCoro::Task<void> syncDevicesData(std::optional<QString> groupId, bool withDetail,
                                    std::optional<int> withScheduledTaskStatus) override {
    DialogService::instance().showLoading(QStringLiteral("同步云机数据..."));
    try {
      const std::optional<qint64> taskStatus =
          withScheduledTaskStatus ? std::optional<qint64>(*withScheduledTaskStatus) : std::nullopt;
      auto syncing = Global::database().syncDevicesData(std::move(groupId), withDetail, taskStatus);
      co_await std::move(syncing);
    } catch (const AppException& error) {
      startDetached(VarnoDialog::showToast(error.msg().value_or(error.toString()), false));
    } catch (const std::exception& error) {
      startDetached(VarnoDialog::showToast(
          QStringLiteral("云机数据同步失败: ") + QString::fromUtf8(error.what()), false));
    }
    DialogService::instance().closeLoading();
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

std::unique_ptr<DeviceDataSync> makeAppDeviceDataSync() {
  return std::make_unique<AppDeviceDataSync>();
}

void installNeighbourDefaults(ProviderContainer& container) {
  container.overrideWith<UserSessionServices>(
      [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
  container.overrideWith<DeviceDataSync>(
      [](ProviderContainer&) { return makeAppDeviceDataSync(); });
  container.overrideWith<DevicePurchasePages>(
      [](ProviderContainer&) { return std::make_unique<NoPurchasePages>(); });
  container.overrideWith<ScheduledTaskStarter>(
      [](ProviderContainer&) { return std::make_unique<NoScheduledTasks>(); });
}
