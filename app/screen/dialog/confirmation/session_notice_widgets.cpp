/*
 * Supplies the confirm button and the text label that the session notices have in common.
 */
#include "screen/dialog/confirmation/session_notice_widgets.h"

#include <QLabel>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"

QWidget* noticeConfirmButton(const QString& tag, QWidget* parent) {
  VarnoTextButtonOptions options;
  options.type = ButtonType::primary;
  options.width = 120;
  options.height = 32;
  // The tag is captured by value, as the press comes long after this function has returned.
  options.onPressed = [tag] { startDetached(VarnoDialog::dismiss(tag)); };
  auto* button = new VarnoTextButton(QStringLiteral("确定"), options, parent);
  button->setObjectName(QStringLiteral("confirm"));
  return button;
}

QLabel* noticeText(const QString& richText, QWidget* parent) {
  auto* label = new QLabel(richText, parent);
  // Set explicitly so that Qt does not guess the format from the text.
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setFont(varnoFont(14));
  label->setStyleSheet(QStringLiteral("color: #333333;"));
  return label;
}
