#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

class ProviderContainer;
class VarnoTextButton;

// The first step of changing the bound e-mail address: a code sent to the address bound now
// proves control of it, and the server's unbind code opens BindEmailDialog. Shown under the tag
// "CheckEmailDialog".
class CheckEmailDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "CheckEmailDialog";

  CheckEmailDialog(ProviderContainer& container, QString email, QWidget* parent = nullptr);

  // False when no code was sent.
  QCoro::Task<bool> _getCheckEmailCode();
  QCoro::Task<void> _checkEmail();

 private:
  ProviderContainer& _container;
  account_widgets::FieldState _code;
  VarnoTextButton* _verify = nullptr;
};
