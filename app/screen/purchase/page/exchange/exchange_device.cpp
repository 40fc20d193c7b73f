/*
 * Connects the tabs and the sub-pages through DeviceExchangeNotifier, which holds the active index
 * and the page controller. A tab tap calls switchActivePage on the notifier, and the listener sets
 * the selected tab from the resulting state.
 */
#include "screen/purchase/page/exchange/exchange_device.h"

#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/widgets/page_view.h"
#include "provider/device_exchange.h"
#include "provider/provider_container.h"
#include "screen/commons/text_tab.h"
#include "screen/purchase/page/exchange/exchange_history.h"
#include "screen/purchase/page/exchange/exchange_new.h"
#include "screen/purchase/page/exchange/exchange_renew.h"

ExchangeDevice::ExchangeDevice(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  DeviceExchangeNotifier& notifier = container.read<DeviceExchangeNotifier>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  // The lambdas below keep this pointer, so the container must outlive the widget.
  ProviderContainer* holder = &container;
  _tabs = new TextTab(
      exchangePageLabels(), notifier.state().index,
      [holder](int index) {
        startDetached(holder->read<DeviceExchangeNotifier>().switchActivePage(index));
      },
      {.background = Qt::white, .radius = 16, .width = 300, .height = 36}, this);
  column->addWidget(_tabs, 0, Qt::AlignLeft);
  // The builders must stay in the order of exchangePageLabels(), because one index selects both
  // the tab and the page.
  _pages =
      new PageView(notifier.pageController(),
                   {
                       [holder] { return static_cast<QWidget*>(new ExchangeNew(*holder)); },
                       [holder] { return static_cast<QWidget*>(new ExchangeRenew(*holder)); },
                       [holder] { return static_cast<QWidget*>(new ExchangeHistory(*holder)); },
                   },
                   Qt::Horizontal, this);
  column->addWidget(_pages, 1);
  // Registered once _tabs exists, since the callback uses it.
  _subscription = notifier.listen(
      [this](const DeviceExchangeState& state) { _tabs->setSelectedIndex(state.index); });
}

ExchangeDevice::~ExchangeDevice() = default;
