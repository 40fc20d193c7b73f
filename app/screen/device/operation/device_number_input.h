#pragma once

#include <QCoro/QCoroTask>

#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// Ticks the first N phones of the control area, N typed by the user (1 to 10000).
class DeviceNumberInput : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceNumberInputDialog";

  explicit DeviceNumberInput(ProviderContainer& container, QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
  qint64 _count = 0;
  bool _edited = false;
  VarnoTextButton* _confirm = nullptr;
};

// Confirms that a setting was saved: a picture, the message and "我知道了".
class SuccessConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "successConfirmationDialog";

  explicit SuccessConfirmationDialog(const QString& message, QWidget* parent = nullptr);
};
