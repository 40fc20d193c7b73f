/*
 * Shows the user's orders under a two-way filter and swaps to a payment page when one is to be
 * paid. A stack holds the list and, while needed, the payment page; showList picks between them
 * from _showingPayment and _paying. Loads store their result in _answer, and rebuildRows draws
 * header and rows from it and the filter, so a filter change can be drawn before the new answer
 * arrives. The requests are coroutines that watch the page through a QPointer, because it can be
 * deleted while they wait.
 */
#include "screen/user/user_order_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <exception>
#include <optional>

#include "commons/detached_task.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_style.h"
#include "screen/payment/user_order_qr_code_page.h"
#include "screen/user/widget/order_item.h"
#include "screen/user/widget/wait_order_item.h"

namespace {

constexpr int kOrdersSpinnerSize = 36;
constexpr qreal kOrdersSpinnerStroke = 4;

// One half of the filter bar: the brand colour with white text when chosen, white with black
// text otherwise.
class FilterHalf : public TappableWidget {
 public:
  FilterHalf(const QString& text, bool left, QWidget* parent)
      : TappableWidget(parent), _text(text), _left(left) {
    setCursor(Qt::PointingHandCursor);
  }
  void setChosen(bool chosen) {
    _chosen = chosen;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height makes the outer end a semicircle: a bar 40 high gets a radius of 20. The
    // inner corners get 0, so the two halves meet in a straight edge.
    const qreal r = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(_chosen ? QColor::fromRgba(VarnoColors::accent) : QColor(Qt::white));
    painter.drawPath(
        roundedPath(QRectF(rect()), _left ? CornerRadii{r, 0, 0, r} : CornerRadii{0, r, r, 0}));
    painter.setFont(varnoFont(14, QFont::Bold));
    painter.setPen(_chosen ? Qt::white : Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  QString _text;
  bool _left;
  bool _chosen = false;
};

// For a request that was answered but refused, with the answer's message if it has one; errorText
// below is for a request that threw.
QString failure(const QString& base, const std::optional<QString>& message) {
  return overlay_actions::failureText(base, message, QStringLiteral(": "), false);
}

QString errorText(const QString& base, const std::exception& error) {
  return base + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

}  // namespace

UserOrderPage::UserOrderPage(QWidget* parent) : QWidget(parent) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget(this);
  page->addWidget(_stack);

  _listView = new QWidget(_stack);
  auto* column = new QVBoxLayout(_listView);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  _filterBar = new QWidget(_listView);
  _filterBar->setFixedSize(300, 40);
  auto* halves = new QHBoxLayout(_filterBar);
  halves->setContentsMargins(0, 0, 0, 0);
  halves->setSpacing(0);
  for (int i = 0; i < 2; ++i) {
    auto* half = new FilterHalf(i == 0 ? QStringLiteral("全部") : QStringLiteral("待支付"), i == 0,
                                _filterBar);
    half->setObjectName(QStringLiteral("filter%1").arg(i));
    half->setChosen(i == _filter);
    connect(half, &TappableWidget::tapped, this, [this, i] { selectFilter(i); });
    halves->addWidget(half);
  }
  column->addWidget(_filterBar);

  auto* card = new QWidget(_listView);
  _card = card;
  card->setObjectName(QStringLiteral("orderCard"));
  card->setStyleSheet(QStringLiteral("#orderCard { background: white; border-radius: 10px; }"));
  // The spinner is in no layout, so the page watches the card's resizes to keep it centred.
  card->installEventFilter(this);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 12, 16, 12);
  cardColumn->setSpacing(0);
  _headerHolder = new QVBoxLayout();
  cardColumn->addLayout(_headerHolder);
  _header = nullptr;
  _scroll = new QScrollArea(card);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  auto* list = new QWidget();
  _rowsColumn = new QVBoxLayout(list);
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(1);  // the thin transparent separator
  // The stretch takes up the spare height and keeps a short list at the top. rebuildRows inserts
  // its rows before it.
  _rowsColumn->addStretch(1);
  _scroll->setWidget(list);
  cardColumn->addWidget(_scroll, 1);
  column->addWidget(card, 1);
  _spinner = new VarnoCircularProgress(kOrdersSpinnerSize, QColor::fromRgba(VarnoColors::accent),
                                       kOrdersSpinnerStroke, card);
  _spinner->setObjectName(QStringLiteral("ordersLoading"));
  // Clicks and wheel turns pass through the spinner, so the list can still be used during a load
  // in place.
  _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  _spinner->hide();
  _stack->addWidget(_listView);
  // There is no answer yet, so this draws just the header for the starting filter.
  rebuildRows();
}

UserOrderPage::~UserOrderPage() = default;

// The event is only observed: the base class decides the result, so the card still handles its own
// resize.
bool UserOrderPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _card && event->type() == QEvent::Resize) placeSpinner();
  return QWidget::eventFilter(watched, event);
}

void UserOrderPage::placeSpinner() {
  // Subtracting the centres gives the top left corner: in a card of 600 by 400 a spinner of 36
  // goes to (299 - 17, 199 - 17) = (282, 182).
  _spinner->move(_card->rect().center() - _spinner->rect().center());
  // Keeps the spinner above its siblings in the card, the scroll area among them.
  _spinner->raise();
}

void UserOrderPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first show starts the load under the overlay. Later shows do nothing here, so fresh rows
  // then need reloadInPlace or a tap on the filter.
  if (_shownOnce) return;
  _shownOnce = true;
  startDetached(_getOrder());
}

// Finds the half by the object name given in the constructor; a number other than 0 or 1 gives
// null.
QWidget* UserOrderPage::filterButton(int filter) const {
  return _filterBar->findChild<QWidget*>(QStringLiteral("filter%1").arg(filter));
}

QList<QWidget*> UserOrderPage::rows() const { return _rows; }

QStringList UserOrderPage::headers() const {
  QStringList texts;
  if (_header == nullptr) return texts;
  for (QLabel* label : _header->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

void UserOrderPage::selectFilter(int filter) {
  _filter = filter;
  for (int i = 0; i < 2; ++i) {
    // dynamic_cast is needed because FilterHalf has no Q_OBJECT macro, so qobject_cast could not
    // tell it from its base.
    if (auto* half = dynamic_cast<FilterHalf*>(filterButton(i))) half->setChosen(i == filter);
  }
  // Draws the last answer under the new filter at once; the load started next brings the current
  // orders. A tap on the half already chosen also loads again.
  rebuildRows();
  startDetached(_getOrder());
}

// Replaces the header and the rows as a whole. The header is remade too because its columns depend
// on the filter.
void UserOrderPage::rebuildRows() {
  if (_header != nullptr) {
    // The old header is hidden now, as deleteLater removes it only when control is back in the
    // event loop and both would be seen until then. The rows below are treated alike.
    _header->hide();
    _header->deleteLater();
  }
  _header = new QWidget(_listView);
  _header->setFixedHeight(44);
  _header->setStyleSheet(QStringLiteral("background: #F4F3F8;"));
  auto* headerRow = new QHBoxLayout(_header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(0);
  QList<QWidget*> headerCells;
  for (const OrderColumn& column : orderColumns(_filter)) {
    headerCells << orderCell(column.header, _header, true, QStringLiteral("#737689"));
  }
  // The cells are laid out with the same columns they were made from, so the two lists must match
  // in number and order.
  addOrderCells(headerRow, orderColumns(_filter), headerCells);
  _headerHolder->addWidget(_header);
  _header->show();

  for (QWidget* row : _rows) {
    row->hide();
    row->deleteLater();
  }
  _rows.clear();
  // Before the first successful load, or with an answer that has no list, the table is left with
  // its header alone.
  if (!_answer || !_answer->data) return;
  int position = 0;
  for (const UserOrderData& order : *_answer->data) {
    QWidget* row = nullptr;
    // The first filter shows each order. The other one takes only those whose status is present
    // and 0: of three orders with status 0, 1 and none, one row remains.
    if (_filter == 0) {
      row = new OrderItem(order);
    } else if (order.orderStatus && *order.orderStatus == JsonNumber(0)) {
      // The handlers keep copies of the id and the order, not references into _answer, which the
      // next successful load replaces.
      const QString id = order.id.value_or(QString());
      const QPointer<UserOrderPage> self = this;
      row = new WaitOrderItem(
          order,
          [self, id] {
            if (self) startDetached(self->_cancelOrder(id));
          },
          [self, order] {
            if (self) self->pay(order);
          });
    }
    if (row == nullptr) continue;
    // position counts the rows made, not the orders read, so skipped orders leave no gap, the
    // answer's order is kept and the stretch stays last.
    _rowsColumn->insertWidget(position++, row);
    // Shown now, as the header is, rather than on a later turn: the list's height never drops
    // between the old rows and the new ones, so its place stays where the user left it.
    row->show();
    _rows.append(row);
  }
}

// The order is copied, as the row it came from may be removed by a reload while the payment page
// is open. Both members must be set before showList, which reads them.
void UserOrderPage::pay(const UserOrderData& order) {
  _paying = order;
  _showingPayment = true;
  showList();
}

void UserOrderPage::closePayment() {
  _showingPayment = false;
  _paying.reset();
  showList();
}

// Brings the stack into line with the payment state. A payment page already there is dropped
// first, so a second order gets a page of its own.
void UserOrderPage::showList() {
  if (_paymentPage != nullptr) {
    _paymentPage->hide();
    // This can run inside a callback of the payment page itself, through closePayment, so the page
    // must not be deleted on the spot.
    _paymentPage->deleteLater();
    _paymentPage = nullptr;
  }
  // A payment view without an order cannot be built: the user is told, and the flag is cleared so
  // that the list is shown below.
  if (_showingPayment && !_paying) {
    overlay_actions::toast(QStringLiteral("无法获取订单数据，请稍后重试"), false);
    _showingPayment = false;
  }
  if (!_showingPayment) {
    _stack->setCurrentWidget(_listView);
    return;
  }
  const QPointer<UserOrderPage> self = this;
  // Copied for the handler, because closePayment empties _paying.
  const std::optional<QString> orderNo = _paying->orderNo;
  _paymentPage = new UserOrderQrCodePage(
      *_paying,
      [self] {
        if (self) self->closePayment();
      },
      [self, orderNo] {
        if (!self) return;
        bool ok = false;
        // The request takes a number while the order holds text. A missing number, or text such as
        // "A12", leaves ok false.
        const qint64 number = orderNo ? orderNo->toLongLong(&ok) : 0;
        if (!ok) {
          // The number cannot be asked about: nothing is sent.
          overlay_actions::toast(QStringLiteral("获取订单状态失败"), false);
          return;
        }
        startDetached(self->_getOrderState(number));
      },
      _stack);
  _stack->addWidget(_paymentPage);
  _stack->setCurrentWidget(_paymentPage);
}

QCoro::Task<void> UserOrderPage::_getOrder() { return loadOrders(false); }

void UserOrderPage::reloadInPlace() { startDetached(loadOrders(true)); }

QCoro::Task<void> UserOrderPage::loadOrders(bool inPlace) {
  const QPointer<UserOrderPage> self = this;
  // Filled only for a load under the overlay. As a local of the coroutine it is destroyed when the
  // coroutine ends, whichever way that happens.
  std::optional<LoadingScope> loading;
  if (inPlace) {
    // Counts overlapping loads in place, so that the spinner is placed and shown by the first one
    // and not again by the second.
    if (_inPlaceLoads++ == 0) {
      placeSpinner();
      _spinner->show();
    }
  } else {
    loading.emplace(QStringLiteral("正在加载订单数据..."));
  }
  // However the load ends, a call whose session ended included.
  const auto ended = qScopeGuard([self, inPlace] {
    // With two loads running, the first to end takes the count from 2 to 1 and the spinner stays;
    // the second takes it to 0 and hides it. If the page is gone, there is nothing to hide.
    if (inPlace && self && --self->_inPlaceLoads == 0) self->_spinner->hide();
  });
  try {
    auto call = payment_module::orderList();
    const ApiResponse<UserOrderResponse> answer = co_await std::move(call);
    // Success needs both a body and the code 200 in it; anything else goes to the message below.
    if (answer.data && answer.data->code == JsonNumber(200)) {
      if (self) {
        // _answer changes only here, so a failed load leaves the earlier orders on screen.
        self->_answer = answer.data;
        self->rebuildRows();
      }
    } else {
      overlay_actions::toast(
          failure(QStringLiteral("加载失败"), answer.data ? answer.data->msg : std::nullopt),
          false);
    }
  } catch (const std::exception& error) {
    overlay_actions::toast(errorText(QStringLiteral("加载失败"), error), false);
  }
}

// The id is taken by value so that it lives in the coroutine's frame; the row whose handler passed
// it may be deleted during the wait.
QCoro::Task<void> UserOrderPage::_cancelOrder(QString id) {
  const QPointer<UserOrderPage> self = this;
  const LoadingScope loading(QStringLiteral("取消中..."));
  try {
    auto call = payment_module::orderCancel(id);
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    if (answer.data && answer.data->isSuccess()) {
      overlay_actions::toast(QStringLiteral("取消成功."), true);
      // The reload runs detached with its own overlay, so this coroutine can end without waiting
      // for it. On a refusal the rows stay as they are.
      if (self) startDetached(self->_getOrder());
    } else {
      overlay_actions::toast(
          failure(QStringLiteral("取消失败"), answer.data ? answer.data->msg : std::nullopt),
          false);
    }
  } catch (const std::exception& error) {
    overlay_actions::toast(errorText(QStringLiteral("取消失败"), error), false);
  }
}

// Asks once whether the order is paid. Success returns to the list; otherwise a message is shown
// and the payment page stays open, so the user can ask again.
QCoro::Task<void> UserOrderPage::_getOrderState(std::int64_t orderNo) {
  const QPointer<UserOrderPage> self = this;
  const LoadingScope loading(QStringLiteral("获取订单状态..."));
  try {
    RequestOrderState request;
    request.orderNo = orderNo;
    auto call = payment_module::orderState(request);
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    if (answer.data && answer.data->isSuccess()) {
      overlay_actions::toast(QStringLiteral("支付成功"), true);
      // Checked after the wait, as the page may be gone; the success message above is shown even
      // then.
      if (self) self->closePayment();
    } else {
      overlay_actions::toast(failure(QStringLiteral("获取订单状态失败"),
                                     answer.data ? answer.data->msg : std::nullopt),
                             false);
    }
  } catch (const std::exception& error) {
    overlay_actions::toast(errorText(QStringLiteral("获取订单状态失败"), error), false);
  }
}
