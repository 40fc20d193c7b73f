#include "screen/home_pages.h"

#include <QVBoxLayout>

#include "provider/home_page.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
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

HomePageSlot::HomePageSlot(int index, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _index(index), _container(container), _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("homePageSlot%1").arg(index));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  if (index != homePageIndex(QStringLiteral("device"))) {
    _sessionEnd = onSessionEnd(container.read<UserDataNotifier>(), [this] { dropPage(); });
  }
}

void HomePageSlot::dropPage() {
  if (_page == nullptr) return;
  // Hidden at once and deleted later: the end may come from a control of this very page.
  _page->hide();
  _page->deleteLater();
  _page = nullptr;
}

void HomePageSlot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_page != nullptr) return;
  _page = buildHomePage(_index, _container);
  _column->addWidget(_page);
  // A child added while its parent is being shown would only be shown on a later turn.
  _page->show();
}
