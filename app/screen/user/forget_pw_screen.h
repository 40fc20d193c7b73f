#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class ProviderContainer;
class VarnoTextButton;

// The password change of the logged-in account (user centre, "修改密码"): a code sent to the
// account's e-mail (channel 1) or mobile, and the new password twice. Shown under the tag
// "resetPasswordDialog"; success ends the session and asks for a new login.
class ForgetPWScreen : public QWidget {
  Q_OBJECT

 public:
  ForgetPWScreen(ProviderContainer& container, int channel, QString mobile, QString email,
                 QWidget* parent = nullptr);

  // False when no code was sent.
  QCoro::Task<bool> _getForgetCode();
  QCoro::Task<void> _resetPasswd();

 private:
  void refresh();

  ProviderContainer& _container;
  int _channel;
  QString _mobile;
  QString _email;
  QString _code;
  QString _newPassword;
  QString _confirmation;
  bool _codeValid = false;
  bool _newPasswordValid = false;
  bool _confirmationValid = false;
  VarnoTextButton* _confirm = nullptr;
};
