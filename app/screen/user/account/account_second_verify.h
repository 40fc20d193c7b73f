#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

#include "screen/user/account/account_widgets.h"

class ProviderContainer;
class VarnoTextButton;

// Whom a second verification is for: the channel (1 e-mail, anything else or none SMS), the
// account, the address shown for the e-mail channel and the password typed at the login, which
// is only remembered.
struct SecondVerifyTarget {
  std::optional<int> isCheckEmail{};
  QString mobile{};
  std::optional<QString> email{};
  std::optional<QString> password{};

  // Sent as the request's kind: isCheckEmail, 0 when none.
  int kind() const { return isCheckEmail.value_or(0); }
  bool byEmail() const { return kind() == 1; }
};

// The second verification of a login from a new device: a code sent to the account's mobile or
// e-mail completes the login as a password login would.
class AccountSecondVerify : public QWidget {
  Q_OBJECT

 public:
  AccountSecondVerify(ProviderContainer& container, SecondVerifyTarget target,
                      QWidget* parent = nullptr);

  const SecondVerifyTarget& target() const { return _target; }
  // A new target (the session's record changed); the typed code stays.
  void setTarget(SecondVerifyTarget target);

  // False when no code was sent.
  QCoro::Task<bool> _getVerificationCode();
  QCoro::Task<void> _verification();

 private:
  void showTarget();

  ProviderContainer& _container;
  SecondVerifyTarget _target;
  account_widgets::FieldState _code;
  QWidget* _channel = nullptr;
  account_widgets::ElidedLabel* _address = nullptr;
  VarnoTextButton* _verify = nullptr;
};
