/*
 * Shows one unpaid order as a row whose pay button gives way to a blank when the time to pay has
 * run out. The constructor lays out the cells with the shared order-row helpers, then decides from
 * the creation time whether the row starts expired, counts down or does neither. During a
 * countdown, tick recomputes the state from the wall clock and redraw copies it into the widgets.
 */
#include "screen/user/widget/wait_order_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

#include "commons/methods.h"
#include "commons/utils/wall_clock.h"
#include "commons/widgets/link_text.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/user/widget/order_item.h"

WaitOrderItem::WaitOrderItem(const UserOrderData& order, std::function<void()> onCancel,
                             std::function<void()> onPay, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(49);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const OrderGiftTexts gifts = orderGiftTexts(order);
  _remaining = orderCell(QString(), this, true, QStringLiteral("#FF2929"));
  auto* actions = new QWidget(this);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(12);
  _cancel = new LinkText(QStringLiteral("取消订单"), QColor(0xFF999999), 13, std::move(onCancel),
                         actions);
  _pay = new VarnoTextButton(
      QStringLiteral("去支付"),
      {.onPressed = std::move(onPay), .width = 72, .height = 30, .radius = 15}, actions);
  // Has the size of the pay button, so the cancel link keeps its place when one replaces the
  // other.
  _payBlank = new QWidget(actions);
  _payBlank->setFixedSize(72, 30);
  actionRow->addStretch(1);
  actionRow->addWidget(_cancel);
  actionRow->addWidget(_pay);
  actionRow->addWidget(_payBlank);
  actionRow->addStretch(1);
  _cells = {
      orderCell(order.orderNo.value_or(QStringLiteral("--")), this, true),
      orderCell(order.name.value_or(QStringLiteral("--")), this),
      orderCell(QStringLiteral(" ") + orderNumberText(order.goodsCount) + QStringLiteral("台"),
                this),
      orderGiftCell(gifts.time, gifts.time, this),
      orderGiftCell(QStringLiteral("   ") + gifts.phones, gifts.phones, this),
      orderCell(QStringLiteral("￥") + orderNumberText(order.totalPrice), this),
      orderCell(order.createTime.value_or(QStringLiteral("--")), this),
      _remaining,
      actions};
  addOrderCells(row, orderColumns(1), _cells);

  // An order whose creation time cannot be read is left payable, without a countdown.
  const std::optional<QDateTime> created =
      order.createTime ? methods::parseDateTime(*order.createTime) : std::nullopt;
  if (created) {
    const QDateTime now = wall_clock::now();
    // Whole minutes are compared: after 299 seconds 299 / 60 is 4 and the countdown starts, after
    // 300 it is 5 and the row is expired from the outset.
    if (created->secsTo(now) / 60 >= 5) {
      _expired = true;
    } else {
      _timeOut = created->addSecs(payableSeconds);
      _timer.start(
          std::chrono::seconds(1), [this] { tick(); }, true);
    }
  }
  // Needed for rows without a timer: expired and unreadable ones both show 0 minutes and 0
  // seconds, and differ only in whether the pay button is visible.
  redraw();
}

QString WaitOrderItem::remainingText() const {
  return QStringLiteral("剩余") + QString::number(_minutes) + QStringLiteral("分") +
         QString::number(_seconds) + QStringLiteral("秒");
}

void WaitOrderItem::tick() {
  // Measuring against the fixed end time keeps late ticks from adding up to an error. With 125400
  // ms left, 125400 / 60000 gives 2 minutes and 125 % 60 gives 5 seconds.
  const qint64 left = wall_clock::now().msecsTo(_timeOut);
  _expired = false;
  // Past the time-out (a tick may come late) the row is expired, never negative.
  _minutes = left > 0 ? int(left / 60000) : 0;
  _seconds = left > 0 ? int(left / 1000 % 60) : 0;
  // Milliseconds are cut off, so the row already expires when less than one full second is left.
  if (_minutes == 0 && _seconds == 0) {
    _expired = true;
    _timer.stop();
  }
  redraw();
}

void WaitOrderItem::redraw() {
  _remaining->setText(remainingText());
  _pay->setVisible(!_expired);
  _payBlank->setVisible(_expired);
}

QStringList WaitOrderItem::cellTexts() const {
  QStringList texts;
  for (QWidget* cell : _cells) {
    // The cell with the cancel link and pay button is not a label and adds no text.
    if (auto* label = qobject_cast<QLabel*>(cell)) texts << label->text();
  }
  return texts;
}
