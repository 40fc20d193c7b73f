#pragma once

#include <QCoro/QCoroTask>
#include <memory>

#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;
class QComboBox;

// Starts, restarts or stops one Android app, by its package name, on every ticked phone that
// may be operated. The operation ("启动", "重启" or "停止") is shared with the control panel
// that opened the dialog: its choice here is the panel's current operation.
class DeviceBatchAppControlConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchAppControlConfirmationDialog";

  DeviceBatchAppControlConfirmationDialog(ProviderContainer& container,
                                          std::shared_ptr<QString> operation,
                                          QWidget* parent = nullptr);

  // "start", "restart" or "stop" for the operation shown; none for another text.
  static std::optional<QString> commandType(const QString& operation);

  QComboBox* operations() const { return _operations; }
  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
  std::shared_ptr<QString> _operation;
  QString _package;
  QComboBox* _operations = nullptr;
  VarnoTextButton* _confirm = nullptr;
};
