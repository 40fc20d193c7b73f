/*
 * Shows an order that was already submitted while the user pays by scanning a code. The
 * constructor lays out the summary on the left and the code on the right from the CashierInputs,
 * then starts a one-second timer. Each tick() lowers _remainingSeconds and has showRemaining()
 * rewrite the label. Nothing here learns whether the payment arrived: reaching zero only ends the
 * countdown, and the paid button runs _confirm(), which starts a reload of the device data and
 * closes the dialog by its tag.
 */
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/methods.h"
#include "commons/utils/overlay_actions.h"
#include "commons/utils/qr_code.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/asset_image.h"
#include "commons/widgets/plain_text.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/provider_container.h"
#include "provider/purchase_services.h"
#include "screen/purchase/widget/amount_text.h"

namespace {

const QString refundNotice = QStringLiteral(
    "您当前购买的是安卓系统云手机，该商品不支持退款；请充分测试后订购，购买即代表您已认可该云机符合"
    "您的要"
    "求，由此带来的损失由您自行承担。");

QLabel* text(const QString& value, int size, const QString& color, QWidget* parent,
             bool bold = false) {
  QLabel* label = plain_text::label(value, parent);
  label->setFont(varnoFont(size, bold ? QFont::Bold : QFont::Normal));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  return label;
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
  line->setStyleSheet(QStringLiteral("color: #EDEDED;"));
  return line;
}

// A label on the left and its value on the right.
QLabel* summaryRow(QVBoxLayout* column, const QString& label, const QString& value,
                   QWidget* parent) {
  auto* row = new QHBoxLayout();
  row->addWidget(text(label, 14, QStringLiteral("#737689"), parent));
  row->addStretch(1);
  QLabel* shown = text(value, 14, QStringLiteral("#333333"), parent);
  row->addWidget(shown);
  column->addLayout(row);
  // Returned so that the constructor can keep it: packageName() and quantity() read their answers
  // back from these labels.
  return shown;
}

}  // namespace

// The base receives an empty widget as its content, and the constructor body fetches it again with
// child() and fills it, since members such as _inputs do not exist yet while the base is built.
// _remainingSeconds reads the member _inputs, not the parameter, which has been moved from by
// then; this relies on _inputs being declared before _remainingSeconds.
CashierConfirmationDialog::CashierConfirmationDialog(ProviderContainer& container,
                                                     order_submission::CashierInputs inputs,
                                                     QWidget* parent)
    : VarnoDialogBox(700, 460, new QWidget(),
                     {.title = QStringLiteral("支付订单"),
                      .titleHeight = 40,
                      .titleAlignment = Qt::AlignVCenter | Qt::AlignLeft,
                      .onClose = [] { overlay_actions::dismiss(order_submission::cashierTag); }}),
      _container(container),
      _inputs(std::move(inputs)),
      _remainingSeconds(_inputs.secondsToPay) {
  // The base constructor is called without a parent, so a given one is set afterwards.
  if (parent != nullptr) setParent(parent);
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 8, 24, 20);
  column->setSpacing(16);

  auto* heading = new QHBoxLayout();
  heading->setSpacing(12);
  heading->addWidget(new AssetImage(titleImage(), QSize(104, 26), body));
  QFrame* bar = divider(Qt::Vertical, body);
  bar->setFixedHeight(18);
  heading->addWidget(bar);
  heading->addWidget(text(QStringLiteral("收银台"), 16, QStringLiteral("#333333"), body, true));
  heading->addStretch(1);
  column->addLayout(heading);

  auto* halves = new QHBoxLayout();
  halves->setSpacing(32);
  auto* left = new QVBoxLayout();
  left->setSpacing(14);
  _type = summaryRow(left, QStringLiteral("购买类型"), purchaseType(), body);
  _package = summaryRow(left, QStringLiteral("购买套餐"), _inputs.packageName, body);
  _quantity = summaryRow(left, QStringLiteral("购买数量"), QString::number(_inputs.quantity), body);
  left->addWidget(divider(Qt::Horizontal, body));
  auto* amountRow = new QHBoxLayout();
  amountRow->addWidget(text(QStringLiteral("应付金额"), 14, QStringLiteral("#737689"), body));
  amountRow->addStretch(1);
  // The text before the amount is empty, so the number comes first, followed by the unit in a
  // smaller size.
  _amount = new AmountText(QString(), _inputs.payableAmount, QStringLiteral(" 元"),
                           {.prefix = 12, .integer = 28, .decimals = 14, .suffix = 14},
                           QColor(0xFFFF2929), body);
  amountRow->addWidget(_amount);
  left->addLayout(amountRow);
  left->addStretch(1);
  QLabel* notice = text(refundNotice, 12, QStringLiteral("#999999"), body);
  notice->setWordWrap(true);
  left->addWidget(notice);
  halves->addLayout(left, 1);

  auto* right = new QVBoxLayout();
  right->setSpacing(12);
  right->setAlignment(Qt::AlignHCenter);
  right->addWidget(text(QStringLiteral("扫码支付"), 16, QStringLiteral("#333333"), body, true), 0,
                   Qt::AlignHCenter);
  _countdown = text(QString(), 13, QStringLiteral("#737689"), body);
  // showRemaining() writes a coloured span into this label; as plain text its tags would be
  // visible.
  _countdown->setTextFormat(Qt::RichText);
  right->addWidget(_countdown, 0, Qt::AlignHCenter);
  // Both the payment data and the url inside it can be absent. In either case the word "error" is
  // encoded below, so the box still holds a code, but one that leads to no payment.
  const std::optional<QString> url =
      _inputs.payment.data ? _inputs.payment.data->url : std::nullopt;
  auto* qrBox = new QFrame(body);
  qrBox->setStyleSheet(QStringLiteral(
      "QFrame { border: 1px solid #E5E5E5; border-radius: 8px; background: white; }"));
  auto* qrLayout = new QVBoxLayout(qrBox);
  qrLayout->setContentsMargins(8, 8, 8, 8);
  _qrCode = _buildBarcode(url.value_or(QStringLiteral("error")));
  // _buildBarcode() returns a view without a parent; from here on the box owns it.
  _qrCode->setParent(qrBox);
  qrLayout->addWidget(_qrCode);
  right->addWidget(qrBox, 0, Qt::AlignHCenter);
  right->addWidget(text(QStringLiteral("请用微信扫码进行支付，请勿重复支付"), 12,
                        QStringLiteral("#999999"), body),
                   0, Qt::AlignHCenter);
  _paid = new VarnoTextButton(
      QStringLiteral("支付完成"),
      {.onPressedAsync = [this] { return _confirm(); }, .width = 160, .height = 36}, body);
  right->addWidget(_paid, 0, Qt::AlignHCenter);
  halves->addLayout(right);
  column->addLayout(halves, 1);

  // Fills the label at once, as it was created empty and the first tick comes only after a second.
  showRemaining();
  _timer.start(
      std::chrono::seconds(1), [this] { tick(); }, true);
}

// Code 1 selects the WeChat picture; every other code falls to the Alipay one.
QString CashierConfirmationDialog::titleImage() const {
  return _inputs.payTypeCode == 1 ? QStringLiteral("assets/images/title_wechat_pay.png")
                                  : QStringLiteral("assets/images/title_ali_pay.png");
}

// Only 0 counts as a new purchase, any other kind reads as a renewal. The renewal dialog passes 1,
// the value _confirm() tests for.
QString CashierConfirmationDialog::purchaseType() const {
  return _inputs.orderKind == 0 ? QStringLiteral("新增") : QStringLiteral("续费");
}

QString CashierConfirmationDialog::packageName() const { return _package->text(); }

QString CashierConfirmationDialog::quantity() const { return _quantity->text(); }

// The same sentence as in showRemaining() without the markup, so a change of wording has to be
// made in both.
QString CashierConfirmationDialog::countdownText() const {
  return QStringLiteral("请在 ") + methods::formatSeconds(_remainingSeconds) +
         QStringLiteral(" 内完成支付，否则订单会被自动取消");
}

// The check comes before the decrement, so the count never goes below zero. Starting from 2, the
// first tick shows 1, the second shows 0, and the third finds 0 and stops the timer; isCounting()
// therefore stays true for one tick after zero is displayed. A start value of zero or less stops
// at the first tick without redrawing.
void CashierConfirmationDialog::tick() {
  if (_remainingSeconds <= 0) {
    _timer.stop();
    return;
  }
  --_remainingSeconds;
  showRemaining();
}

void CashierConfirmationDialog::showRemaining() {
  _countdown->setText(QStringLiteral("请在 <span style=\"color:#5F2FF9;\">") +
                      methods::formatSeconds(_remainingSeconds).toHtmlEscaped() +
                      QStringLiteral("</span> 内完成支付，否则订单会被自动取消"));
}

// The caller has to give the view a parent, as none is set here.
QrCodeView* CashierConfirmationDialog::_buildBarcode(const QString& text) {
  return new QrCodeView(text, 138);
}

QCoro::Task<void> CashierConfirmationDialog::_confirm() {
  PurchaseServices& services = _container.read<PurchaseServices>();
  // Only a renewal resets the tree type, and it does so before the sync below is started.
  if (_inputs.orderKind == 1) services.setDeviceTreeType(std::nullopt, true);
  // Detached, so closing the dialog does not wait for the device data to arrive.
  startDetached(services.syncTreeDevicesData());
  auto close = VarnoDialog::dismiss(order_submission::cashierTag);
  // No member is used after this wait, so it does not matter if the dialog is already gone when
  // the coroutine resumes.
  co_await std::move(close);
}
