#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "commons/network/model/user_order_response.h"
#include "commons/utils/clock_timer.h"

class QLabel;

// A row of the orders awaiting payment (49 high), with the time left to pay counted down once
// a second from the order's creation time plus five minutes, "取消订单" and, until the time is
// up, "去支付".
class WaitOrderItem : public QWidget {
  Q_OBJECT

 public:
  WaitOrderItem(const UserOrderData& order, std::function<void()> onCancel,
                std::function<void()> onPay, QWidget* parent = nullptr);

  bool isExpired() const { return _expired; }
  int minutes() const { return _minutes; }
  int seconds() const { return _seconds; }
  bool isCounting() const { return _timer.isActive(); }
  // "剩余M分S秒".
  QString remainingText() const;
  QWidget* cancelLink() const { return _cancel; }
  // The pay button, or the blank of its width once expired.
  QWidget* payButton() const { return _pay; }
  QStringList cellTexts() const;

  static constexpr int payableSeconds = 300;

 private:
  void tick();
  void redraw();

  QDateTime _timeOut;
  bool _expired = false;
  int _minutes = 0;
  int _seconds = 0;
  ClockTimer _timer;
  QList<QWidget*> _cells;
  QLabel* _remaining;
  QWidget* _cancel;
  QWidget* _pay;
  QWidget* _payBlank;
};
