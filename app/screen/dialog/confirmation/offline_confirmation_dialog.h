#pragma once

#include <optional>

#include "commons/widgets/varno_dialog_box.h"

// The notice that this device was logged out, telling why by `outType`; shown under the tag
// "OfflineConfirmationDialog".
class OfflineConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "OfflineConfirmationDialog";

  OfflineConfirmationDialog(std::optional<int> outType, QString clientName,
                            std::optional<QString> deviceName);

  // The notice's text as rich text: the other device's name and client kind in the accent
  // colour (both escaped: they come from the server).
  static QString message(std::optional<int> outType, const QString& clientName,
                         const std::optional<QString>& deviceName);
};
