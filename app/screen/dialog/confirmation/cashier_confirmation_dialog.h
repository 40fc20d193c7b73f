#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "commons/utils/clock_timer.h"
#include "commons/widgets/varno_dialog_box.h"
#include "screen/purchase/order_submission.h"

class AmountText;
class AssetImage;
class ProviderContainer;
class QLabel;
class QrCodeView;
class VarnoTextButton;

// The cashier after an order was submitted ("支付订单", 700 × 460): the order's summary, the QR
// code of its payment address and the time left to pay, counted down once a second. It makes
// no request itself; "支付完成" refreshes the device data (and after a renewal resets the device
// tree) and closes it, the close icon only closes it.
class CashierConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  CashierConfirmationDialog(ProviderContainer& container, order_submission::CashierInputs inputs,
                            QWidget* parent = nullptr);

  const order_submission::CashierInputs& inputs() const { return _inputs; }
  int remainingSeconds() const { return _remainingSeconds; }
  bool isCounting() const { return _timer.isActive(); }
  // "请在 … 内完成支付，否则订单会被自动取消" as shown now.
  QString countdownText() const;
  QString titleImage() const;
  // The value beside "购买类型", "购买套餐" and "购买数量".
  QString purchaseType() const;
  QString packageName() const;
  QString quantity() const;
  AmountText* amount() const { return _amount; }
  QrCodeView* qrCode() const { return _qrCode; }
  VarnoTextButton* paidButton() const { return _paid; }

  // The "支付完成" button: completes once the dialog has been asked to close.
  QCoro::Task<void> _confirm();
  // The QR code of a text, 138 × 138.
  static QrCodeView* _buildBarcode(const QString& text);

 private:
  void tick();
  void showRemaining();

  ProviderContainer& _container;
  order_submission::CashierInputs _inputs;
  int _remainingSeconds;
  ClockTimer _timer;
  QLabel* _countdown = nullptr;
  AmountText* _amount = nullptr;
  QrCodeView* _qrCode = nullptr;
  VarnoTextButton* _paid = nullptr;
  QLabel* _type = nullptr;
  QLabel* _package = nullptr;
  QLabel* _quantity = nullptr;
};
