#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "commons/network/model/user_order_response.h"

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class UserOrderQrCodePage;

// "订单管理" of the user centre: the account's orders, all of them with their state or only
// those awaiting payment with a five-minute countdown, a cancel link and a pay button. Paying
// shows the order payment page in place of the list; its "支付完成" asks the server whether the
// order was paid. The orders load when the page is first shown and on every filter tap, under
// the window's loading overlay; a reload in place (the page shown again) keeps the filter, the
// place in the list and any payment page, and waits under the list's own spinner, so the user
// may leave meanwhile.
class UserOrderPage : public QWidget {
  Q_OBJECT

 public:
  explicit UserOrderPage(QWidget* parent = nullptr);
  ~UserOrderPage() override;

  int filter() const { return _filter; }
  const std::optional<UserOrderResponse>& lastAnswer() const { return _answer; }
  bool isShowingPayment() const { return _showingPayment; }
  const std::optional<UserOrderData>& orderBeingPaid() const { return _paying; }
  UserOrderQrCodePage* paymentPage() const { return _paymentPage; }
  // The rows shown (OrderItem or WaitOrderItem), in order.
  QList<QWidget*> rows() const;
  // The header texts shown.
  QStringList headers() const;
  QWidget* filterButton(int filter) const;

  // A tap on "全部" (0) or "待支付" (1): that filter, then the orders again.
  void selectFilter(int filter);
  // The orders again, as they are now, without blocking the window.
  void reloadInPlace();
  // The list's spinner, shown while a reload in place runs.
  QWidget* loadingIndicator() const { return _spinner; }
  QScrollArea* listScroll() const { return _scroll; }
  QCoro::Task<void> _getOrder();
  QCoro::Task<void> _cancelOrder(QString id);
  QCoro::Task<void> _getOrderState(std::int64_t orderNo);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Loads the orders under the loading overlay, or `inPlace` under the list's spinner.
  QCoro::Task<void> loadOrders(bool inPlace);
  void placeSpinner();
  void showList();
  void rebuildRows();
  void pay(const UserOrderData& order);
  void closePayment();

  int _filter = 0;
  std::optional<UserOrderResponse> _answer;
  bool _showingPayment = false;
  std::optional<UserOrderData> _paying;
  bool _shownOnce = false;
  int _inPlaceLoads = 0;  // running

  QStackedWidget* _stack;
  QWidget* _listView;
  QWidget* _filterBar;
  QWidget* _header;
  QVBoxLayout* _headerHolder;
  QWidget* _card;
  QScrollArea* _scroll;
  QWidget* _spinner;
  QVBoxLayout* _rowsColumn;
  QList<QWidget*> _rows;
  UserOrderQrCodePage* _paymentPage = nullptr;
};
