#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

class ProviderContainer;
class VarnoTextButton;

// Turns the account's new-device login verification off (status 1: it is on now) or on
// (status 0) after a code sent to the account's e-mail (channel 1) or mobile. Shown under the
// tag "verificationConfigDialog"; closes with true when the change was made.
class VerificationConfigDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "verificationConfigDialog";

  VerificationConfigDialog(ProviderContainer& container, int channel, QString mobile, QString email,
                           int status, QWidget* parent = nullptr);

  // False when no code was sent.
  QCoro::Task<bool> _getVerificationCode();
  QCoro::Task<void> _verification();

 private:
  ProviderContainer& _container;
  int _channel;
  int _status;
  account_widgets::FieldState _code;
  VarnoTextButton* _submit = nullptr;
};
