#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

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
  QString _email;
  QString _code;
  bool _emailValid = false;
  bool _codeValid = false;
  VarnoTextButton* _bind = nullptr;
};
