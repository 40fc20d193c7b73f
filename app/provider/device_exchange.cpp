/*
 * Moves the exchange page between its sub-pages: the state's index changes first, the page
 * controller then animates, and the history rows reload once the move to them has ended.
 */
#include "provider/device_exchange.h"

#include "commons/widgets/page_controller.h"
#include "provider/exchange_history_data_source.h"

const QStringList& exchangePageLabels() {
  static const QStringList labels{QStringLiteral("新机兑换"), QStringLiteral("续费兑换"),
                                  QStringLiteral("兑换记录")};
  return labels;
}

DeviceExchangeNotifier::DeviceExchangeNotifier(ProviderContainer& container)
    : StateNotifier(DeviceExchangeState{&container, 0}),
      _pageController(std::make_shared<PageController>(0)),
      _dataSource(std::make_unique<ExchangeHistoryDataSource>()) {}

DeviceExchangeNotifier::~DeviceExchangeNotifier() {
  *_alive = false;
  _pageController.reset();
  _dataSource.reset();
}

QCoro::Task<void> DeviceExchangeNotifier::switchActivePage(int index) {
  // A copy of the pointer keeps the flag readable after the wait even if the notifier is gone; the
  // destructor sets it to false.
  const std::shared_ptr<bool> alive = _alive;
  const int current = state().index;
  // An index such as 3 or -1 becomes the current one, so the next line ends the call.
  if (index < 0 || index >= int(exchangePageLabels().size())) index = current;
  if (index == current) co_return;
  setState(state().copyWith(index));
  // Without a page view the controller keeps the page for the view made later.
  const std::shared_ptr<PageController> controller = _pageController;
  auto move =
      controller->animateToPage(index, std::chrono::milliseconds(500), QEasingCurve::InOutCubic);
  co_await std::move(move);
  if (!*alive) co_return;
  if (index == 2) _dataSource->refresh(true);
}
