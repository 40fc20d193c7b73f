#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

class VarnoTextButton;

// The registration form: a mobile number, its SMS code and a strong password. Registration
// never logs in; success returns to the login form.
class AccountRegister : public QWidget {
  Q_OBJECT

 public:
  explicit AccountRegister(QWidget* parent = nullptr);

  bool agreed() const;

  // False when no code was sent.
  QCoro::Task<bool> _getRegisterCode();
  QCoro::Task<void> _register();

 private:
  QCoro::Task<void> onRegisterPressed();
  void refresh();

  account_widgets::FieldState _mobile;
  account_widgets::FieldState _code;
  account_widgets::FieldState _password;
  account_widgets::AgreementCheck* _agreement = nullptr;
  VarnoTextButton* _registerButton = nullptr;
};
