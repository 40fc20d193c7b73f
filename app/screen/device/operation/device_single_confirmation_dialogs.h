#pragma once

#include <QCoro/QCoroTask>

#include "database/device.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// Resets one phone to its factory state.
class DeviceResetConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceResetConfirmationDialog";

  DeviceResetConfirmationDialog(ProviderContainer& container, Device device,
                                QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  Device _device;
};

// Restarts one phone; its control window is closed by the runner.
class DeviceRestartConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceRestartConfirmationDialog";

  DeviceRestartConfirmationDialog(ProviderContainer& container, Device device,
                                  QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
  Device _device;
};
