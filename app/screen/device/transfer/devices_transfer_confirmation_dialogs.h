#pragma once

#include "commons/widgets/varno_dialog_box.h"

// Asks for the transfer agreement before phones go to another account; shown under
// "DevicesTransferConfirmationDialog", closed with true by "同意并转移" and false otherwise.
class DevicesTransferConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "DevicesTransferConfirmationDialog";

  DevicesTransferConfirmationDialog();
};

// Confirms the factory reset after a transfer; shown under
// "deviceTransferResetConfirmationDialog", closed with true by "恢复出厂" and false otherwise.
class DeviceTransferResetConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceTransferResetConfirmationDialog";

  DeviceTransferResetConfirmationDialog();
};
