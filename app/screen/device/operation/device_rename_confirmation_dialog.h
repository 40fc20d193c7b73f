#pragma once

#include <QCoro/QCoroTask>

#include "database/device.h"
#include "screen/device/operation/operation_dialog.h"

class ProviderContainer;

// Gives one phone a new name of 1 to 32 characters, then refreshes the device tables.
class DeviceRenameConfirmationDialog : public OperationDialog {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceRenameConfirmationDialog";

  DeviceRenameConfirmationDialog(ProviderContainer& container, Device device,
                                 QWidget* parent = nullptr);

  QCoro::Task<> confirm();

 private:
  ProviderContainer& _container;
  Device _device;
  QString _name;
  bool _valid = false;
  bool _edited = false;
  VarnoTextButton* _confirm = nullptr;
};
