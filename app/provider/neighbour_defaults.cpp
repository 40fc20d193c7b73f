#include "provider/neighbour_defaults.h"

#include <memory>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "database/app_database.h"
#include "provider/app_purchase_services.h"
#include "provider/app_session_services.h"
#include "provider/device_data_sync.h"
#include "provider/device_purchase.h"
#include "provider/device_purchase_pages.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task.h"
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

std::unique_ptr<DeviceDataSync> makeAppDeviceDataSync() {
  return std::make_unique<AppDeviceDataSync>();
}

void installNeighbourDefaults(ProviderContainer& container) {
  container.overrideWith<UserSessionServices>(
      [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
  container.overrideWith<DeviceDataSync>(
      [](ProviderContainer&) { return makeAppDeviceDataSync(); });
  container.overrideWith<DevicePurchasePages>(
      [](ProviderContainer& c) { return std::make_unique<AppPurchasePages>(c); });
  container.overrideWith<ScheduledTaskStarter>(
      [](ProviderContainer& c) { return std::make_unique<AppScheduledTasks>(c); });
  container.overrideWith<PurchaseServices>(
      [](ProviderContainer& c) { return std::make_unique<AppPurchaseServices>(c); });
}
