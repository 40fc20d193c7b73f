#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class ProviderContainer;
class QLabel;
class VarnoTextButton;

// The reset of a forgotten password while logged out: the mobile number, a code that the
// server sends by SMS or e-mail as it decides, and the new password twice. Success ends the
// session and asks for a new login.
class AccountUpdatePassword : public QWidget {
  Q_OBJECT

 public:
  explicit AccountUpdatePassword(ProviderContainer& container, QWidget* parent = nullptr);

  int channel() const { return _channel; }
  QString notice() const { return _notice; }

  // False when no code was sent.
  QCoro::Task<bool> _getResetCode();
  QCoro::Task<void> _resetPasswd();

 private:
  void refresh();

  ProviderContainer& _container;
  int _channel = 0;
  QString _notice;
  QString _mobile;
  QString _code;
  QString _newPassword;
  bool _mobileValid = false;
  bool _codeValid = false;
  bool _newPasswordValid = false;
  bool _confirmationValid = false;
  QLabel* _noticeBanner = nullptr;
  VarnoTextButton* _confirm = nullptr;
};
