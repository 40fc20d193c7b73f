#include "provider/app_purchase_services.h"

#include "commons/global.h"
#include "database/app_database.h"
#include "provider/device_data_sync.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"

int AppPurchaseServices::activeHomePage() const {
  return _container.read<HomePageNotifier>().state().activePage;
}

QCoro::Task<void> AppPurchaseServices::switchHomePage(QString key) {
  return _container.read<HomePageNotifier>().switchActivePage(std::move(key));
}

QCoro::Task<void> AppPurchaseServices::syncTreeDevicesData() {
  return _container.read<DeviceDataSync>().syncDevicesData(std::nullopt, true, 0);
}

QCoro::Task<std::vector<Device>> AppPurchaseServices::getDevicesInGroup() {
  // Every phone of the local table; without a tree there is no search keyword.
  return Global::database().getDeviceList(DeviceListFilter{});
}
