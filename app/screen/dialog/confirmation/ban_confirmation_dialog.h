#pragma once

#include <optional>

#include "commons/widgets/varno_dialog_box.h"

// The notice that the account is banned, with the reason and the time of the ban (already
// formatted); shown under the tag "BanConfirmationDialog".
class BanConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "BanConfirmationDialog";

  BanConfirmationDialog(std::optional<QString> remark, std::optional<QString> time);
};
