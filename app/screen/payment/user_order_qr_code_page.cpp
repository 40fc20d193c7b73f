/*
 * Lays out the payment pane once, then keeps replacing the content of its QR box as payment
 * strings arrive. The constructor, a pay-type tab and a tap on the placeholder all start
 * _getOrderStr as a detached task. It sends the order number with the current pay type, stores the
 * url of a successful answer in _qrText and calls showQr, which rebuilds the box from that text.
 * Failures end in a toast and leave the box as it is. The request can outlast the page, so after
 * its wait it reaches the page only through a guarded pointer.
 */
#include "screen/payment/user_order_qr_code_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

#include "commons/detached_task.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/utils/overlay_actions.h"
#include "commons/utils/qr_code.h"
#include "commons/widgets/asset_image.h"
#include "commons/widgets/varno_style.h"
#include "screen/purchase/widget/amount_text.h"
#include "screen/purchase/widget/pay_type_list.h"

namespace {

// Side of both the payment code and the placeholder, so the box keeps its size when one replaces
// the other.
constexpr int qrSize = 180;

// The blue button "支付完成" (167 × 40) with a left-to-right gradient.
class PaidButton : public TappableWidget {
 public:
  PaidButton(std::function<void()> onTap, QWidget* parent) : TappableWidget(parent) {
    setFixedSize(167, 40);
    setCursor(Qt::PointingHandCursor);
    // An empty action is not connected at all, so the tap has no handler to call here.
    if (onTap) connect(this, &TappableWidget::tapped, this, std::move(onTap));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, QColor(0xFF2F7BFF));
    fill.setColorAt(1, QColor(0xFF59A8FF));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The radius of 20 is half the height of 40, which makes the ends full half circles.
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
    painter.setFont(varnoFont(15, QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("支付完成"));
  }
};

QLabel* label(const QString& text, int size, const QString& color, QWidget* parent,
              bool bold = false) {
  auto* shown = new QLabel(text, parent);
  shown->setFont(varnoFont(size, bold ? QFont::Bold : QFont::Normal));
  shown->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  // Rich text lets the payment hint colour its "3分钟" span. It also means that a text passed here
  // is read as markup, so plain data with "<" or "&" would have to be escaped first.
  shown->setTextFormat(Qt::RichText);
  return shown;
}

}  // namespace

UserOrderQrCodePage::UserOrderQrCodePage(UserOrderData order, std::function<void()> back,
                                         std::function<void()> paid, QWidget* parent)
    : QWidget(parent), _order(std::move(order)), _back(std::move(back)), _paid(std::move(paid)) {
  setObjectName(QStringLiteral("orderQrPage"));
  setStyleSheet(QStringLiteral("#orderQrPage { background: white; border-radius: 10px; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(16);

  auto* title = new QHBoxLayout();
  title->addWidget(label(QStringLiteral("待支付详情"), 16, QStringLiteral("#333333"), this, true));
  title->addStretch(1);
  auto* close =
      new AssetImage(QStringLiteral("assets/svg/dialog_promotion_close.svg"), QSize(20, 20), this);
  connect(close, &AssetImage::tapped, this, [this] {
    if (_back) _back();
  });
  _close = close;
  title->addWidget(close);
  column->addLayout(title);

  // An order without a total price shows an amount of 0.
  auto* amountBox = new QVBoxLayout();
  amountBox->setAlignment(Qt::AlignHCenter);
  amountBox->addWidget(label(QStringLiteral("应付金额"), 14, QStringLiteral("#737689"), this), 0,
                       Qt::AlignHCenter);
  // The integer part follows a space: " 59" ".90" "元".
  _amount = new AmountText(
      QStringLiteral(" "), _order.totalPrice ? _order.totalPrice->toDouble() : 0.0,
      QStringLiteral("元"), {.prefix = 14, .integer = 32, .decimals = 16, .suffix = 14},
      QColor(0xFFFF2929), this);
  amountBox->addWidget(_amount, 0, Qt::AlignHCenter);
  amountBox->addWidget(label(QStringLiteral("请在 <span style=\"color:#5F2FF9;\"> 3分钟 </span> "
                                            "内完成支付，否则订单会被自动取消"),
                             13, QStringLiteral("#737689"), this),
                       0, Qt::AlignHCenter);
  column->addLayout(amountBox);

  auto* payTypes = new QHBoxLayout();
  payTypes->setSpacing(16);
  payTypes->addStretch(1);
  payTypes->addWidget(label(QStringLiteral("请选择支付方式"), 14, QStringLiteral("#333333"), this));
  // The tabs' initial selection must agree with the initial _payType of 1, because the first
  // request reads _payType and not the tabs.
  _weChat = new PayTypeTab([this] { choosePayType(1); }, true,
                           QStringLiteral("assets/images/ic_wechatpay.png"), this);
  _aliPay = new PayTypeTab([this] { choosePayType(2); }, false,
                           QStringLiteral("assets/images/ic_alipay.png"), this);
  payTypes->addWidget(_weChat);
  payTypes->addWidget(_aliPay);
  payTypes->addStretch(1);
  column->addLayout(payTypes);

  _qrBox = new QWidget(this);
  _qrBox->setObjectName(QStringLiteral("qrBox"));
  // The selector names the box, so the border does not spread to the widgets inside it.
  _qrBox->setStyleSheet(
      QStringLiteral("#qrBox { border: 1px solid #E5E5E5; border-radius: 8px; }"));
  _qrLayout = new QVBoxLayout(_qrBox);
  _qrLayout->setContentsMargins(10, 10, 10, 10);
  column->addWidget(_qrBox, 0, Qt::AlignHCenter);

  auto* paidButton = new PaidButton(
      [this] {
        // The tap is only handed on; what happens to the order is up to the owner's action.
        if (_paid) _paid();
      },
      this);
  _paidButton = paidButton;
  column->addWidget(paidButton, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // _qrText is still empty here, so this puts up the placeholder, which stays until a payment
  // string arrives. It needs _qrBox and _qrLayout, hence its place after the layout code.
  showQr();
  startDetached(_getOrderStr(_order));
}

void UserOrderQrCodePage::showQr() {
  // takeAt hands the layout item to the caller, which must delete it; the widget is separate and
  // belongs to its parent. The widget is hidden at once because deleteLater removes it only when
  // control is back in the event loop, and the old code would otherwise remain visible beside the
  // new one.
  while (QLayoutItem* item = _qrLayout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // The old placeholder is about to be deleted, so placeholder() must not go on returning it.
  _placeholder = nullptr;
  if (_qrText) {
    _qrCode = new QrCodeView(*_qrText, qrSize, Qt::black, _qrBox);
    _qrLayout->addWidget(_qrCode);
    return;
  }
  // A greyed code with a refresh badge; a tap asks for the payment string again.
  auto* placeholder = new TappableWidget(_qrBox);
  placeholder->setFixedSize(qrSize, qrSize);
  _qrCode = new QrCodeView(QStringLiteral("Brix"), qrSize, QColor(0xFFD0D0D0), placeholder);
  // The code and the badge cover the placeholder; both let mouse events through so that the tap
  // reaches the placeholder underneath.
  _qrCode->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* badge =
      new AssetImage(QStringLiteral("assets/svg/ic_refresh.svg"), QSize(48, 48), placeholder);
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Centres the badge: (180 - 48) / 2 = 66 from the left and the top. It lies above the code
  // because it was created after it.
  badge->move((qrSize - 48) / 2, (qrSize - 48) / 2);
  placeholder->setCursor(Qt::PointingHandCursor);
  connect(placeholder, &TappableWidget::tapped, this,
          [this] { startDetached(_getOrderStr(_order)); });
  _placeholder = placeholder;
  _qrLayout->addWidget(placeholder);
}

void UserOrderQrCodePage::choosePayType(int payType) {
  // Set before the request starts, since _getOrderStr reads the pay type from this member.
  _payType = payType;
  _weChat->setSelected(payType == 1);
  _aliPay->setSelected(payType == 2);
  startDetached(_getOrderStr(_order));
}

QCoro::Task<void> UserOrderQrCodePage::_getOrderStr(UserOrderData order) {
  // Becomes null if the page is destroyed during the wait. The order is a by-value parameter for
  // the same reason: it lives in the coroutine, not in the page.
  const QPointer<UserOrderQrCodePage> self = this;
  overlay_actions::showLoading(QStringLiteral("加载中..."));
  try {
    RequestOrderStr request;
    request.orderNo = order.orderNo;
    // Read before the co_await, while the page still exists; after it, members are reached through
    // self only.
    request.payType = _payType;
    request.source = QStringLiteral("pc");
    auto call = payment_module::orderStr(std::move(request));
    const ApiResponse<OrderStrResponse> answer = co_await std::move(call);
    if (answer.data && answer.data->code == JsonNumber(200)) {
      // Caught below, so the toast reads "获取支付参数失败: 支付参数为空". The handler decodes the text as
      // UTF-8, so this literal has to be compiled as UTF-8.
      if (!answer.data->data) throw std::runtime_error("支付参数为空");
      if (self && answer.data->data->url) {
        self->_qrText = answer.data->data->url;
        self->showQr();
      }
    } else {
      overlay_actions::toast(
          overlay_actions::failureText(QStringLiteral("获取支付参数失败"),
                                       answer.data ? answer.data->msg : std::nullopt,
                                       QStringLiteral(": "), false),
          false);
    }
  } catch (const std::exception& error) {
    overlay_actions::toast(QStringLiteral("获取支付参数失败: ") + QString::fromUtf8(error.what()),
                           false);
  }
  // Sits after the handler so that success, a refused answer and a caught exception all take the
  // overlay down, even when the page is gone.
  overlay_actions::closeLoading();
}
