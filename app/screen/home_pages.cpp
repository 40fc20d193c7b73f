#include "screen/home_pages.h"

#include <QWidget>

#include "screen/cloud/cloud_screen.h"
#include "screen/customer/customer_screen.h"
#include "screen/device/device_screen.h"
#include "screen/purchase/purchase_screen.h"
#include "screen/user/user_center_screen.h"

QWidget* buildHomePage(int index, ProviderContainer& container) {
  switch (index) {
    case 0:
      return new DeviceScreen(container);
    case 1:
      return new PurchaseScreen(container);
    case 2:
      return new CloudScreen(container);
    case 3:
      return new CustomerScreen(container);
    case 4:
      return new UserCenterScreen(container);
    default:
      return new QWidget();
  }
}
