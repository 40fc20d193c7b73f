#pragma once

#include <QCoro/QCoroTask>

#include "database/device.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;
class VarnoCircleCheckbox;

// Replaces an own phone by a new one (its dedicated IP address moved along unless unticked);
// for a shared phone it only explains who may replace it.
class DeviceReplaceConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceReplaceConfirmationDialog";

  DeviceReplaceConfirmationDialog(ProviderContainer& container, Device device,
                                  QWidget* parent = nullptr);

  bool ipTransfer() const { return _ipTransfer; }
  void toggleIpTransfer();
  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
  Device _device;
  bool _ipTransfer = true;
  VarnoCircleCheckbox* _ipBox = nullptr;
};
