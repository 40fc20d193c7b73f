#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

#include "provider/state_notifier.h"

class ExchangeHistoryDataSource;
class PageController;
class ProviderContainer;

// The sub-pages of the exchange page in order: "新机兑换", "续费兑换", "兑换记录".
const QStringList& exchangePageLabels();

// The sub-page shown on the exchange page.
struct DeviceExchangeState {
  ProviderContainer* container = nullptr;
  int index = 0;

  DeviceExchangeState copyWith(int newIndex) const { return {container, newIndex}; }
};

// Holds the exchange page's sub-page, its page controller and the one row source of the
// redemption history. Made at first use and kept for the whole run.
class DeviceExchangeNotifier : public StateNotifier<DeviceExchangeState> {
 public:
  explicit DeviceExchangeNotifier(ProviderContainer& container);
  ~DeviceExchangeNotifier() override;

  const std::shared_ptr<PageController>& pageController() const { return _pageController; }
  ExchangeHistoryDataSource& historyDataSource() const { return *_dataSource; }

  // Shows sub-page `index` (an index out of range keeps the page) over 500 ms; entering the
  // history reloads it. Completes when the move is done.
  QCoro::Task<void> switchActivePage(int index);

 private:
  std::shared_ptr<PageController> _pageController;
  std::unique_ptr<ExchangeHistoryDataSource> _dataSource;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
