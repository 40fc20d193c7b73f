/*
 * Builds the two yes-or-no dialogs of a transfer. Each lays its text and a pair of buttons on the
 * box's child widget. The close handler and both buttons go through account_flow::dismiss with the
 * dialog's tag and a bool, which DeviceEmpower awaits as the result of VarnoDialog::show. The
 * dialogs only give an answer and change no form or device state themselves.
 */
#include "screen/device/transfer/devices_transfer_confirmation_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commons/widgets/varno_text_button.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_actions.h"
#include "screen/user/account/account_flow.h"

namespace {

// The tag is captured by value because onClose runs after the constructor's arguments are gone.
VarnoDialogBoxOptions boxOptions(const QString& title, const QString& tag) {
  VarnoDialogBoxOptions options;
  options.title = title;
  options.onClose = [tag] { account_flow::dismiss(tag, false); };
  return options;
}

// "取消" closes with false, `confirm` with true.
void buttons(QBoxLayout* column, const QString& tag, const QString& confirm, QWidget* parent) {
  form_widgets::confirmationButtons(
      column, confirm, [tag] { account_flow::dismiss(tag, false); },
      [tag] { account_flow::dismiss(tag, true); }, parent);
}

// These must equal the tags passed to VarnoDialog::show, as dismiss is told only the tag and not
// the dialog.
const QString kAgreementTag = QString::fromLatin1(DevicesTransferConfirmationDialog::tag);
const QString kResetTag = QString::fromLatin1(DeviceTransferResetConfirmationDialog::tag);

}  // namespace

DevicesTransferConfirmationDialog::DevicesTransferConfirmationDialog()
    : VarnoDialogBox(380, 290, new QWidget,
                     boxOptions(QStringLiteral("Veyra云手机转移协议"), kAgreementTag)) {
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(24, 12, 24, 20);
  // Only the first part is escaped: its straight quote becomes &quot;, while the link has to
  // remain markup for the label to render it.
  auto* text = new QLabel(
      QStringLiteral("您正在转移云手机给他人，请您务必审慎阅读、充分理解“Veyra云手机转移协议\""
                     "条款，包括但不限于为了更好的向您提供服务您可阅读")
              .toHtmlEscaped() +
          QStringLiteral("<a href=\"#\" style=\"color:#5F2FF9;text-decoration:none;\">"
                         "《Veyra云手机转移协议》</a>") +
          QStringLiteral("了解详细信息。如果您同意，请点击下面按钮开始接受我们的服务。"),
      child());
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  text->setTextFormat(Qt::RichText);
  // A QLabel does not open links by itself unless told to, so the "#" target is not followed and
  // this handler opens the agreement page instead. It does not dismiss the dialog, so the question
  // still waits for an answer.
  connect(text, &QLabel::linkActivated, text,
          [](const QString&) { record_actions::openPage(record_actions::transferAgreementUrl()); });
  column->addWidget(text, 1);
  buttons(column, kAgreementTag, QStringLiteral("同意并转移"), child());
}

DeviceTransferResetConfirmationDialog::DeviceTransferResetConfirmationDialog()
    : VarnoDialogBox(380, 225, new QWidget,
                     boxOptions(QStringLiteral("确认转移后恢复出厂"), kResetTag)) {
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(24, 16, 24, 20);
  auto* text = new QLabel(
      QStringLiteral("您的云手机在转移成功后会恢复出厂，数据将被自动清除，确认要恢复出厂吗？"),
      child());
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 1);
  buttons(column, kResetTag, QStringLiteral("恢复出厂"), child());
}
