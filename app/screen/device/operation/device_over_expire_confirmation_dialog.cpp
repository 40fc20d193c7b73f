#include "screen/device/operation/device_over_expire_confirmation_dialog.h"

#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "provider/device_purchase_pages.h"
#include "provider/home_page.h"
#include "provider/provider_container.h"

DeviceOverExpireConfirmationDialog::DeviceOverExpireConfirmationDialog(ProviderContainer& container,
                                                                       Device device,
                                                                       QWidget* parent)
    : OperationDialog(QString::fromLatin1(tag), parent), _container(container) {
  const bool lentIn = device.authType == 2;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  column->addWidget(
      operation_dialog::centredText(lentIn ? QStringLiteral("授权到期，无法继续使用！")
                                           : QStringLiteral("无法继续使用，去购买云手机吧！")),
      1);
  column->addWidget(operation_dialog::buttonRow(
      {lentIn ? operation_dialog::button(
                    QStringLiteral("确认"), ButtonType::primary, [this] { dismiss(); },
                    QStringLiteral("confirm"))
              : operation_dialog::button(
                    QStringLiteral("去购买"), ButtonType::primary, [this] { goPurchase(); },
                    QStringLiteral("confirm"))}));
  setFrame(QStringLiteral("云手机已到期"), {380, 200}, body);
}

void DeviceOverExpireConfirmationDialog::goPurchase() {
  // Neither is waited for: the pages move once their views are attached.
  startDetached(_container.read<HomePageNotifier>().switchActivePage(QStringLiteral("purchase")));
  startDetached(_container.read<DevicePurchasePages>().switchActivePage(
      PurchasePage(QStringLiteral("purchase"))));
  dismiss();
}
