/*
 * Implements a shared name form and the two dialogs built on it. The base constructor wires the
 * text field so that each reported change updates the stored name, its validity and the confirm
 * button. A subclass supplies the wording through Look and the request through _confirm. Both
 * requests run through group_step::run, which receives the dialog's tag so that it can close the
 * dialog on success.
 */
#include "screen/device/group/group_name_dialogs.h"

#include <QBoxLayout>
#include <QLabel>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "screen/device/dialog_buttons.h"
#include "screen/device/group/group_step.h"
#include "screen/user/account/account_flow.h"

// The constructor cuts off the first and last character and puts the remaining .{1,32} between \A
// and \z, so this pattern must keep its leading ^ and closing $. Unlike $, \z does not accept a
// line break at the end.
const QString GroupNameDialog::nameRule = QStringLiteral("^.{1,32}$");
const QString GroupCreateConfirmationDialog::tag = QStringLiteral("groupCreateConfirmationDialog");
const QString GroupRenameConfirmationDialog::tag = QStringLiteral("groupRenameConfirmationDialog");

GroupNameDialog::GroupNameDialog(ProviderContainer& container, Look look, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);

  VarnoTextFieldOptions options;
  options.hint = look.hint;
  options.text = look.initialName;
  options.clearIcon = VarnoTextField::standardClearIcon;
  // The whole text must be 1 to 32 characters, none of them a line break.
  options.validationRules = {ValidationRule::pattern(
      QStringLiteral("\\A(?:") + nameRule.mid(1, nameRule.size() - 2) + QStringLiteral(")\\z"),
      look.ruleMessage)};
  // The callback uses _confirmButton, which is null until the button row further down is built, so
  // it relies on running after that point.
  options.onChanged = [this](bool valid, const QString& text) {
    _name = text;
    _valid = valid;
    _confirmButton->setDisabledState(!valid);
  };
  auto* field = new NormalVarnoTextField(options);
  field->setObjectName(QStringLiteral("name"));

  auto* nameRow =
      new QBoxLayout(look.labelBeside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  nameRow->setSpacing(8);
  nameRow->addWidget(new QLabel(QStringLiteral("分组名称")), 0,
                     look.labelBeside ? Qt::AlignTop : Qt::Alignment());
  nameRow->addWidget(field, 1);
  column->addLayout(nameRow);
  column->addStretch();

  QWidget* confirm = nullptr;
  // The lambda calls the virtual _confirm on a press, long after construction, and so reaches the
  // subclass's version.
  column->addWidget(dialog_buttons::row(
      look.tag, QStringLiteral("确认"), [this] { return _confirm(); },
      {.height = look.buttonHeight}, &confirm));
  // The cast holds because dialog_buttons::row creates its confirming button as a VarnoTextButton.
  _confirmButton = static_cast<VarnoTextButton*>(confirm);
  // Starts disabled, since _name is still empty and _valid false here; the first valid change
  // reported by the field enables it.
  _confirmButton->setDisabledState(true);

  VarnoDialogBoxOptions box;
  box.title = look.title;
  box.onClose = [tag = look.tag] { account_flow::dismiss(tag); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(380, 210, body, box));
}

GroupCreateConfirmationDialog::GroupCreateConfirmationDialog(ProviderContainer& container,
                                                             QWidget* parent)
    : GroupNameDialog(container,
                      {tag, QStringLiteral("新增分组"), QStringLiteral("请输入分组名称"),
                       QStringLiteral("名称必须为1-32个字符"), QString(), false, 36},
                      parent) {}

QCoro::Task<void> GroupCreateConfirmationDialog::_confirm() {
  // Copied so that the request closure owns the name and does not reach back into the dialog.
  const QString name = _name;
  return group_step::run(
      &_container, QStringLiteral("正在新增分组..."),
      [name] { return device_module::newGroup(name); }, {.withDetail = false}, tag);
}

// The base is initialised before _group, so the name is read from the parameter before the
// parameter is moved away.
GroupRenameConfirmationDialog::GroupRenameConfirmationDialog(ProviderContainer& container,
                                                             DeviceGroupInfo group, QWidget* parent)
    : GroupNameDialog(container,
                      {tag, QStringLiteral("修改分组名称"), QStringLiteral("请输入新的分组名称"),
                       QStringLiteral("新名称必须为1-32个字符"),
                       group.group.name.value_or(QString()), true, 32},
                      parent),
      _group(std::move(group)) {}

QCoro::Task<void> GroupRenameConfirmationDialog::_confirm() {
  // The same id names the group in the request and is passed on to the sync that follows; a group
  // without one gives an empty string.
  const QString id = _group.group.id.value_or(QString());
  RequestUpdateGroupName request;
  request.id = id.toStdString();
  request.name = _name;
  return group_step::run(
      &_container, QStringLiteral("正在重命名分组..."),
      [request] { return device_module::updateGroupName(request); },
      {.groupId = id, .withDetail = false}, tag);
}
