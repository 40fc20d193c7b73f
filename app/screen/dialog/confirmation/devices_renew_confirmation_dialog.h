#pragma once

#include <QCoro/QCoroTask>

#include "commons/widgets/varno_dialog_box.h"

class ProviderContainer;
class VarnoTextButton;

// "确认续费" (380 × 220): asks whether every phone ticked in the device tree is to be renewed
// with the chosen package; "确定" creates the renewal order, asks for its payment string and
// opens the cashier.
class DevicesRenewConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static inline const QString tag = QStringLiteral("devicesRenewConfirmationDialog");

  explicit DevicesRenewConfirmationDialog(ProviderContainer& container, QWidget* parent = nullptr);

  VarnoTextButton* cancelButton() const { return _cancel; }
  VarnoTextButton* confirmButton() const { return _confirmButton; }

  // "确定": under "正在生成订单...", the renewal order and its payment string, then the cashier;
  // a failure is a toast. The confirmation closes in every case.
  QCoro::Task<void> _confirm();

 private:
  ProviderContainer& _container;
  VarnoTextButton* _cancel;
  VarnoTextButton* _confirmButton;
};
