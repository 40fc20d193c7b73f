#pragma once

#include "commons/widgets/varno_dialog_box.h"

// What lending phones to another account means; shown under "devicesAuthInstructionsDialog".
class DevicesAuthInstructionsDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "devicesAuthInstructionsDialog";
  static const QString text;

  DevicesAuthInstructionsDialog();
};
