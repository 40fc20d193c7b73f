#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "screen/user/account/account_widgets.h"

class ProviderContainer;
class VarnoTextButton;

// The second step of changing the bound e-mail address: a code sent to the new address binds
// it, handing back the unbind code of the check. Shown under the tag "BindEmailDialog".
class BindEmailDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* tag = "BindEmailDialog";

  BindEmailDialog(ProviderContainer& container, QString unbindCode, QWidget* parent = nullptr);

  QString unbindCode() const { return _unbindCode; }

  // False when no code was sent.
  QCoro::Task<bool> _getBindEmailCode();
  QCoro::Task<void> _bindEmail();

 private:
  void refresh();

  ProviderContainer& _container;
  QString _unbindCode;
  account_widgets::FieldState _email;
  account_widgets::FieldState _code;
  VarnoTextButton* _bind = nullptr;
};
