#pragma once

#include "commons/widgets/varno_dialog_box.h"

// Asks for acceptance of the user agreement and the privacy policy before a login or a
// registration; shown under the tag "loginAgreementConfirmationDialog". "同意并登录" closes it
// with the result true, "取消" and the close button without a result. Nothing is stored.
class LoginAgreementConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "loginAgreementConfirmationDialog";

  LoginAgreementConfirmationDialog();
};
