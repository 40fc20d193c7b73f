/*
 * Asks before a group is deleted and, once confirmed, sends the request through group_step::run.
 * The constructor keeps its own copy of the group, builds the message from its name and ties both
 * ways of cancelling to the dialog's tag. The dialog stays open while the request runs and closes
 * only on success, so after a failure the user can confirm again or cancel.
 */
#include "screen/device/group/group_remove_confirmation_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/varno_dialog_box.h"
#include "screen/device/dialog_buttons.h"
#include "screen/device/group/group_step.h"
#include "screen/user/account/account_flow.h"

const QString GroupRemoveConfirmationDialog::tag = QStringLiteral("groupRemoveConfirmationDialog");

GroupRemoveConfirmationDialog::GroupRemoveConfirmationDialog(ProviderContainer& container,
                                                             DeviceGroupInfo group, QWidget* parent)
    : QWidget(parent), _container(container), _group(std::move(group)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 20);
  // The label shows rich text, so the name is escaped; an angle bracket in it would otherwise be
  // read as markup. The name comes from _group because the parameter has already been moved from.
  auto* text = new QLabel(
      QStringLiteral(
          "正在删除分组“<span style=\"color:#5F2FF9\">%1</span>”，若继续，该分组内的云手机会"
          "自动移入默认分组中，确认删除吗？")
          .arg(_group.group.name.value_or(QString()).toHtmlEscaped()));
  text->setObjectName(QStringLiteral("message"));
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 1);
  column->addWidget(dialog_buttons::row(tag, QStringLiteral("确认"), [this] { return _confirm(); },
                                        {.height = 32}));

  VarnoDialogBoxOptions box;
  box.title = QStringLiteral("确认删除分组");
  box.onClose = [] { account_flow::dismiss(tag); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(380, 220, body, box));
}

QCoro::Task<void> GroupRemoveConfirmationDialog::_confirm() {
  // Captured by value below, so the request does not depend on the dialog; a missing id becomes an
  // empty string.
  const Json id = _group.group.id.value_or(QString()).toStdString();
  return group_step::run(
      &_container, QStringLiteral("正在删除分组..."),
      [id] { return device_module::deleteGroup(id); }, {.withDetail = true}, tag);
}
