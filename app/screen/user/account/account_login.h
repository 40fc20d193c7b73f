#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_text_field/text_editing_controller.h"

class ProviderContainer;
class QLabel;
class QVBoxLayout;
class VarnoTextButton;
class AccountTab;
namespace account_widgets {
class AgreementCheck;
}

// The login form of the account dialog: password login on tab 1, code login on tab 2, each
// ending in a filled session, synced devices and a closed "loginDialog". The fields of the tab
// shown are made anew at every switch; the typed values live in the form and survive it.
class AccountLogin : public QWidget {
  Q_OBJECT

 public:
  // `loginType` 1 opens the password tab, 2 the code tab.
  AccountLogin(ProviderContainer& container, int loginType, QWidget* parent = nullptr);

  int loginType() const { return _loginType; }
  QString account() const { return _account; }
  bool agreed() const;
  int codeChannel() const { return _codeChannel; }
  QString codeNotice() const { return _codeNotice; }
  TextEditingController* passwordController() const { return _passwordController; }

  // Switches to tab 1 or 2; the current tab does nothing.
  void switchTab(int loginType);

  // The login flows and the code request; each reports its failures itself.
  QCoro::Task<void> _userLogin();
  QCoro::Task<void> _codeLogin();
  // False when no code was sent (no countdown).
  QCoro::Task<bool> _getLoginCode();

 private:
  QCoro::Task<void> onLoginPressed();
  void buildFields();
  QWidget* passwordFields();
  QWidget* codeFields();
  void onAccountChosen(bool valid, const QString& account);
  void refresh();

  ProviderContainer& _container;
  QString _deviceToken;
  QString _account;
  QString _password;
  QString _code;
  bool _accountValid = false;
  bool _passwordValid = false;
  bool _codeValid = false;
  int _loginType;
  int _codeChannel = 0;
  QString _codeNotice;
  QPointer<TextEditingController> _passwordController;

  AccountTab* _passwordTab = nullptr;
  AccountTab* _codeTab = nullptr;
  QLabel* _notice = nullptr;
  QVBoxLayout* _fieldsSlot = nullptr;
  QWidget* _fields = nullptr;
  int _fieldsGeneration = 0;  // reports of fields made for an earlier tab are ignored
  account_widgets::AgreementCheck* _agreement = nullptr;
  VarnoTextButton* _loginButton = nullptr;
};

// One tab title of the login form; the current one is bold and underlined in the accent colour.
class AccountTab : public TappableWidget {
  Q_OBJECT

 public:
  explicit AccountTab(QString title, QWidget* parent = nullptr);

  void setCurrent(bool current);
  bool isCurrent() const { return _current; }
  QString title() const { return _title; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _title;
  bool _current = false;
};
