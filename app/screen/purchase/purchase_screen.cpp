/*
 * Lays out the purchase page as a fixed tab panel beside a vertical page view, both driven by the
 * purchase notifier. A tab tap only asks the notifier to switch pages. The highlighted tab then
 * follows the notifier's state through the subscription, and the page view works with the
 * notifier's own page controller.
 */
#include "screen/purchase/purchase_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/widgets/page_view.h"
#include "provider/device_purchase.h"
#include "provider/provider_container.h"
#include "screen/commons/vertical_text_tab.h"
#include "screen/purchase/page/exchange/exchange_device.h"
#include "screen/purchase/page/purchase_device.h"
#include "screen/purchase/page/renew_device.h"

PurchaseScreen::PurchaseScreen(ProviderContainer& container, QWidget* parent)
    : PageFrame(QStringLiteral("购买"), parent) {
  setObjectName(QStringLiteral("PurchaseScreen"));
  DevicePurchaseNotifier& notifier = container.read<DevicePurchaseNotifier>();
  auto* row = new QHBoxLayout();
  body()->addLayout(row, 1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("purchaseTabs"));
  panel->setStyleSheet(QStringLiteral("#purchaseTabs { background: white; border-radius: 10px; }"));
  panel->setFixedWidth(180);
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(16, 20, 16, 20);
  QStringList labels;
  // Labels take the order of purchasePages(), and a tab's position is the index passed to
  // switchActivePage.
  for (const PurchasePageEntry& page : purchasePages()) labels << page.name;
  ProviderContainer* holder = &container;
  _tabs = new VerticalTextTab(labels, notifier.state().pageIndex, [holder](int index) {
    startDetached(holder->read<DevicePurchaseNotifier>().switchActivePage(index));
  });
  panelColumn->addWidget(_tabs);
  row->addWidget(panel);

  // These builders must stay in the same order as purchasePages(), or a tab would open another
  // tab's page.
  _pages = new PageView(notifier.pageController(),
                        {
                            [holder] { return static_cast<QWidget*>(new PurchaseDevice(*holder)); },
                            [holder] { return static_cast<QWidget*>(new RenewDevice(*holder)); },
                            [holder] { return static_cast<QWidget*>(new ExchangeDevice(*holder)); },
                        },
                        Qt::Vertical, this);
  row->addWidget(_pages, 1);

  // The listener uses _tabs, so it is registered after the tabs exist, and its subscription is
  // kept as a member.
  _subscription = notifier.listen(
      [this](const DevicePurchaseState& state) { _tabs->setSelectedIndex(state.pageIndex); });
}

PurchaseScreen::~PurchaseScreen() = default;
