#pragma once

#include <QString>
#include <memory>

#include "commons/widgets/varno_dialog_box.h"

class ProviderContainer;

// The warning after a login that the account's password is weak, with a "不再提示" box that
// spares this account further warnings; shown under the tag "WeakPasswordConfirmationDialog".
class WeakPasswordConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "WeakPasswordConfirmationDialog";

  WeakPasswordConfirmationDialog(ProviderContainer& container, QString account);

  // Whether "不再提示" is ticked.
  bool doNotRemind() const { return *_doNotRemind; }

 private:
  WeakPasswordConfirmationDialog(ProviderContainer& container, QString account,
                                 std::shared_ptr<bool> doNotRemind);

  std::shared_ptr<bool> _doNotRemind;
};
