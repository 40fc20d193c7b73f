#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "commons/network/model/device_auth_other.h"

class CircleChoice;
class NormalVarnoTextField;
class NumericVarnoTextField;
class PasswordVarnoTextField;
class ProviderContainer;
class QLabel;
class VarnoCheckbox;
class VarnoTextButton;

// The authorisation request form (page 0 of the authorisation window): the account to lend to,
// the duration (custom days and hours, or all the remaining time), the security code and the
// rights, with the dialog tree in authorise mode beside it. Made afresh, with its defaults,
// every time the page is shown.
class DeviceAuthCreate : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceAuthCreate(ProviderContainer& container, QWidget* parent = nullptr);

  // Valid with "全部剩余时长", else when days × 24 + hours reach 24.
  bool _timeValid() const;
  // The request for the phones ticked in the tree.
  DeviceAuthOther request(std::vector<QString> productIds) const;
  QCoro::Task<void> _authDevice();

  NormalVarnoTextField* accountField() const { return _accountField; }
  PasswordVarnoTextField* codeField() const { return _codeField; }
  NumericVarnoTextField* daysField() const { return _daysField; }
  NumericVarnoTextField* hoursField() const { return _hoursField; }
  QWidget* durationFields() const { return _durationFields; }
  QLabel* durationError() const { return _durationError; }
  CircleChoice* customChoice() const { return _custom; }
  CircleChoice* residueChoice() const { return _residue; }
  CircleChoice* controlChoice() const { return _control; }
  CircleChoice* viewChoice() const { return _view; }
  VarnoCheckbox* agreement() const { return _agreement; }
  VarnoTextButton* confirmButton() const { return _confirm; }
  int days() const { return _days; }
  int hours() const { return _hours; }

 private:
  QWidget* form();
  QWidget* durationRow();
  QWidget* footer();
  void refresh();

  ProviderContainer& _container;
  QString _account;
  int _days = 1;
  int _hours = 0;
  QString _code;
  bool _agreed = false;
  bool _controlRights = true;
  bool _customDuration = true;
  bool _accountValid = false;
  bool _codeValid = false;

  NormalVarnoTextField* _accountField = nullptr;
  PasswordVarnoTextField* _codeField = nullptr;
  NumericVarnoTextField* _daysField = nullptr;
  NumericVarnoTextField* _hoursField = nullptr;
  QWidget* _durationFields = nullptr;
  QLabel* _durationError = nullptr;
  CircleChoice* _custom = nullptr;
  CircleChoice* _residue = nullptr;
  CircleChoice* _control = nullptr;
  CircleChoice* _view = nullptr;
  VarnoCheckbox* _agreement = nullptr;
  VarnoTextButton* _confirm = nullptr;
};
