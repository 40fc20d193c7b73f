/*
 * Builds the pair of buttons that confirmation dialogs place at their foot. Cancelling goes
 * straight to account_flow with the dialog's tag, while confirming runs the coroutine handed in by
 * the caller, which has to close the dialog itself.
 */
#include "screen/device/dialog_buttons.h"

#include <QHBoxLayout>

#include "commons/widgets/varno_text_button.h"
#include "screen/user/account/account_flow.h"

namespace dialog_buttons {

QWidget* row(const QString& tag, const QString& confirmText,
             std::function<QCoro::Task<void>()> confirm, Look look, QWidget** confirmButton) {
  // The row starts without a parent, so the caller must add it to a widget's layout, which then
  // owns it and both buttons.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addStretch();
  // The tag is copied into the closure, because the reference parameter ends with this call while
  // the button lives on.
  auto* cancel = new VarnoTextButton(QStringLiteral("取消"),
                                     {.onPressed = [tag] { account_flow::dismiss(tag); },
                                      .type = ButtonType::normal,
                                      .outlined = look.outlinedCancel,
                                      .width = 88,
                                      .height = look.height,
                                      .radius = look.radius});
  cancel->setObjectName(QStringLiteral("cancel"));
  layout->addWidget(cancel);
  auto* accept = new VarnoTextButton(confirmText, {.onPressedAsync = std::move(confirm),
                                                   .width = 88,
                                                   .height = look.height,
                                                   .radius = look.radius});
  accept->setObjectName(QStringLiteral("confirm"));
  layout->addWidget(accept);
  layout->addStretch();
  if (confirmButton) *confirmButton = accept;
  return row;
}

}  // namespace dialog_buttons
