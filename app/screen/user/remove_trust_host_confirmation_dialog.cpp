/*
 * Lays out a warning with two buttons in a dialog box and runs a stored action if the user agrees.
 * Cancelling just dismisses the dialog by its tag, while agreeing goes through _confirm, which
 * dismisses it first and then calls the action.
 */
#include "screen/user/remove_trust_host_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_widgets.h"

RemoveTrustHostConfirmationDialog::RemoveTrustHostConfirmationDialog(
    std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent), _onConfirm(std::move(onConfirm)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 12, 20, 20);
  QLabel* message = account_widgets::text(
      QStringLiteral("该设备上登录的本账号将被迫下线，该设备当前对云手机所有操作会被中断，可能会导"
                     "致数据丢失。"),
      {QColor::fromRgba(VarnoColors::textDark), 14, false}, QStringLiteral("message"));
  message->setWordWrap(true);
  column->addWidget(message);
  column->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  buttons->addStretch();
  // The handler captures nothing: the static tag is enough to close the dialog, and the stored
  // action is not run.
  auto* cancel =
      new VarnoTextButton(QStringLiteral("取消"), {.onPressed = [] { account_flow::dismiss(tag); },
                                                   .type = ButtonType::normal,
                                                   .width = 120,
                                                   .height = 32});
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* remove = new VarnoTextButton(QStringLiteral("移除"), {.onPressed = [this] { _confirm(); },
                                                              .type = ButtonType::primary,
                                                              .width = 120,
                                                              .height = 32});
  remove->setObjectName(QStringLiteral("remove"));
  buttons->addWidget(cancel);
  buttons->addWidget(remove);
  buttons->addStretch();
  column->addLayout(buttons);

  // The box is made without its close control, which leaves the two buttons as the choices it
  // offers.
  auto* box = new VarnoDialogBox(380, 220, body,
                                 {.title = QStringLiteral("确认移除设备"), .showClose = false});
  account_widgets::fill(this, box);
}

void RemoveTrustHostConfirmationDialog::_confirm() {
  const std::function<void()> action = _onConfirm;  // the dialog may go while it runs
  // From here on no member may be read, since dismissing can delete this object; the local copy
  // keeps the action and what it captured alive.
  account_flow::dismiss(tag);
  // Calling an empty std::function would throw std::bad_function_call, so a dialog made without an
  // action just closes.
  if (action) action();
}
