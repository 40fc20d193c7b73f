#pragma once

#include <QCoro/QCoroTask>

#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;
class VarnoCheckbox;

// Told before a batch operation when the ticked phones include phones the user may only view:
// those are left out. "确定" closes with true (storing "不再提示" when ticked), the close icon
// with false.
class DeviceBatchHintConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchHintConfirmationDialog";

  explicit DeviceBatchHintConfirmationDialog(ProviderContainer& container,
                                             QWidget* parent = nullptr);

  VarnoCheckbox* checkbox() const { return _checkbox; }
  void confirm();

 private:
  ProviderContainer& _container;
  VarnoCheckbox* _checkbox = nullptr;
  bool _dontRemind = false;
};

// Restarts the ticked phones that may be operated, in the device list's order; their open
// control windows are closed by the runner.
class DeviceBatchRestartConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchRestartConfirmationDialog";

  explicit DeviceBatchRestartConfirmationDialog(ProviderContainer& container,
                                                QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
};

// Resets the ticked phones that may be operated to their factory state.
class DeviceBatchResetConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceBatchResetConfirmationDialog";

  explicit DeviceBatchResetConfirmationDialog(ProviderContainer& container,
                                              QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
};

namespace device_restart {
// After a restart the server accepted: each phone's connection entry goes to state 1, then the
// runner is told to close their control windows (a failure of that call is ignored).
QCoro::Task<void> afterRestart(ProviderContainer* container, std::vector<QString> ids);
}  // namespace device_restart
