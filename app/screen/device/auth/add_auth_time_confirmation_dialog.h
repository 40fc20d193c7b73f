#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "commons/methods.h"
#include "commons/widgets/varno_dialog_box.h"

class VarnoTextButton;
class NumericVarnoTextField;

// Adds hours to an authorisation this account granted; shown under the tag
// "AddAuthTimeConfirmationDialog" and closed with true once the server took the hours.
class AddAuthTimeConfirmationDialog : public VarnoDialogBox {
  Q_OBJECT

 public:
  static constexpr const char* tag = "AddAuthTimeConfirmationDialog";

  AddAuthTimeConfirmationDialog(QString id, methods::Duration authDuration,
                                methods::Duration authEndDuration, methods::Duration maxDuration);

  int hours() const { return _hours; }
  NumericVarnoTextField* field() const { return _field; }
  VarnoTextButton* confirmButton() const { return _confirm; }

 private:
  QWidget* body(methods::Duration authDuration, methods::Duration authEndDuration,
                methods::Duration maxDuration);
  QCoro::Task<void> confirm();

  QString _id;
  int _hours = 0;
  NumericVarnoTextField* _field = nullptr;
  VarnoTextButton* _confirm = nullptr;
};
