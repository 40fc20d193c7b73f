#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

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
  account_widgets::FieldState _mobile;
  account_widgets::FieldState _code;
  account_widgets::FieldState _newPassword;
  account_widgets::FieldState _confirmation;  // only its validity counts
  QLabel* _noticeBanner = nullptr;
  VarnoTextButton* _confirm = nullptr;
};
