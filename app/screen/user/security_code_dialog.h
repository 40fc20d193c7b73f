#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

class ProviderContainer;
class VarnoTextButton;

// Sets or replaces the account's security code (six letters or digits, asked when phones are
// authorised or transferred) after a code sent to the account's e-mail or mobile. Shown under
// the tag "SecurityCodeDialog".
class SecurityCodeDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "SecurityCodeDialog";

  explicit SecurityCodeDialog(ProviderContainer& container, QWidget* parent = nullptr);

  // 1 (e-mail) when the session's record says its codes go by e-mail and has an address.
  int channel() const { return _channel; }

  // False when no code was sent.
  QCoro::Task<bool> _getSecurityCode();
  QCoro::Task<void> _modifySecurityCode();

 private:
  void refresh();

  int _channel = 0;
  QString _mobile;
  QString _email;
  account_widgets::FieldState _code;
  account_widgets::FieldState _securityCode;
  account_widgets::FieldState _confirmation;
  VarnoTextButton* _submit = nullptr;
};
