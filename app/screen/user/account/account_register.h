#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class VarnoTextButton;
namespace account_widgets {
class AgreementCheck;
}

// The registration form: a mobile number, its SMS code and a strong password. Registration
// never logs in; success returns to the login form.
class AccountRegister : public QWidget {
  Q_OBJECT

 public:
  explicit AccountRegister(QWidget* parent = nullptr);

  bool agreed() const { return _agreed; }

  // False when no code was sent.
  QCoro::Task<bool> _getRegisterCode();
  QCoro::Task<void> _register();

 private:
  QCoro::Task<void> onRegisterPressed();
  void refresh();

  bool _agreed = false;
  QString _mobile;
  QString _code;
  QString _password;
  bool _mobileValid = false;
  bool _codeValid = false;
  bool _passwordValid = false;
  account_widgets::AgreementCheck* _agreement = nullptr;
  VarnoTextButton* _registerButton = nullptr;
};
