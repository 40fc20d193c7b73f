#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <vector>

#include "commons/network/model/request_device_transfer.h"
#include "commons/utils/subscription.h"

class CircleChoice;
class NormalVarnoTextField;
class PasswordVarnoTextField;
class ProviderContainer;
class VarnoCheckbox;
class VarnoTextButton;

// The transfer form (page 0 of the transfer window): the receiving account, the security
// code, the factory reset after the transfer and, while a ticked phone has a bound IP address,
// whether that address moves along; the dialog tree in transfer mode beside it. Made afresh,
// with its defaults, every time the page is shown.
class DeviceEmpower : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceEmpower(ProviderContainer& container, QWidget* parent = nullptr);

  DeviceTransferOther request(std::vector<QString> upIds) const;
  QCoro::Task<void> _authDevice();
  // Asks for the reset confirmation; its true ticks the box, anything else unticks it.
  QCoro::Task<void> chooseReset();

  NormalVarnoTextField* accountField() const { return _accountField; }
  PasswordVarnoTextField* codeField() const { return _codeField; }
  CircleChoice* resetChoice() const { return _resetChoice; }
  VarnoCheckbox* ipChoice() const { return _ipChoice; }
  VarnoCheckbox* agreement() const { return _agreement; }
  VarnoTextButton* confirmButton() const { return _confirm; }
  bool reset() const { return _reset; }
  bool ipFollows() const { return _ipFollows; }

  static const QString instructions;

 private:
  QWidget* form();
  QWidget* footer();
  void refresh();
  void onTreeSelection();

  ProviderContainer& _container;
  QString _account;
  QString _code;
  bool _reset = false;
  bool _accountValid = false;
  bool _codeValid = false;
  bool _agreed = false;
  bool _ipFollows = true;
  Subscription _treeSubscription;

  NormalVarnoTextField* _accountField = nullptr;
  PasswordVarnoTextField* _codeField = nullptr;
  CircleChoice* _resetChoice = nullptr;
  VarnoCheckbox* _ipChoice = nullptr;
  VarnoCheckbox* _agreement = nullptr;
  VarnoTextButton* _confirm = nullptr;
};
