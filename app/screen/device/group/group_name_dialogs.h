#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "database/device_group_info.h"

class ProviderContainer;
class VarnoTextButton;

// The name form shared by creating and renaming a group: a name of 1 to 32 characters without
// line breaks; "确认" is enabled only while the name is valid.
class GroupNameDialog : public QWidget {
  Q_OBJECT

 public:
  QString name() const { return _name; }
  bool isNameValid() const { return _valid; }
  VarnoTextButton* confirmButton() const { return _confirmButton; }

  static const QString nameRule;

 protected:
  struct Look {
    QString tag;
    QString title;
    QString hint;
    QString ruleMessage;
    QString initialName;
    bool labelBeside;
    int buttonHeight;
  };
  GroupNameDialog(ProviderContainer& container, Look look, QWidget* parent);
  virtual QCoro::Task<void> _confirm() = 0;

  ProviderContainer& _container;
  QString _name;
  bool _valid = false;

 private:
  VarnoTextButton* _confirmButton = nullptr;
};

// "新增分组": creates a group of the service's own phones.
class GroupCreateConfirmationDialog : public GroupNameDialog {
  Q_OBJECT

 public:
  explicit GroupCreateConfirmationDialog(ProviderContainer& container, QWidget* parent = nullptr);
  QCoro::Task<void> _confirm() override;

  static const QString tag;
};

// "修改分组名称": renames `group`; the field starts with its name.
class GroupRenameConfirmationDialog : public GroupNameDialog {
  Q_OBJECT

 public:
  GroupRenameConfirmationDialog(ProviderContainer& container, DeviceGroupInfo group,
                                QWidget* parent = nullptr);
  QCoro::Task<void> _confirm() override;

  static const QString tag;

 private:
  DeviceGroupInfo _group;
};
