#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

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
  account_widgets::FieldState _code;
  account_widgets::FieldState _newPassword;
  account_widgets::FieldState _confirmation;
  VarnoTextButton* _confirm = nullptr;
};
