#include "provider/device_exchange.h"

#include <QPointer>

#include "commons/widgets/page_view.h"
#include "provider/exchange_history_data_source.h"

const QStringList& exchangePageLabels() {
  static const QStringList labels{QStringLiteral("新机兑换"), QStringLiteral("续费兑换"),
                                  QStringLiteral("兑换记录")};
  return labels;
}

DeviceExchangeNotifier::DeviceExchangeNotifier(ProviderContainer& container)
    : StateNotifier(DeviceExchangeState{&container, 0}),
      _pageController(std::make_unique<PageController>(0)),
      _dataSource(std::make_unique<ExchangeHistoryDataSource>()) {}

DeviceExchangeNotifier::~DeviceExchangeNotifier() {
  *_alive = false;
  _pageController.reset();
  _dataSource.reset();
}

QCoro::Task<void> DeviceExchangeNotifier::switchActivePage(int index) {
  const std::shared_ptr<bool> alive = _alive;
  const int current = state().index;
  if (index < 0 || index >= int(exchangePageLabels().size())) index = current;
  if (index == current) co_return;
  setState(state().copyWith(index));
  const QPointer<PageController> controller = _pageController.get();
  if (controller && controller->isAttached()) {
    auto move =
        controller->animateToPage(index, std::chrono::milliseconds(500), QEasingCurve::InOutCubic);
    co_await std::move(move);
  } else if (controller) {
    controller->jumpToPage(index);  // a page view made later starts there
  }
  if (!*alive) co_return;
  if (index == 2) _dataSource->refresh(true);
}
