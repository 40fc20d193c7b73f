/*
 * Reminds the user to change a weak password and can remember not to do so again for this account.
 * The checkbox and the confirm button are made in body() and share one flag through a shared_ptr:
 * the checkbox writes it, and the button reads it when pressed. Only confirming with the box
 * ticked stores the account; ticking it and then closing has no lasting effect.
 */
#include "screen/dialog/confirmation/weak_password_confirmation_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/setting_value.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "screen/dialog/confirmation/session_notice_widgets.h"

namespace {

const QString kWeakPasswordConfirmationDialogTag =
    QString::fromLatin1(WeakPasswordConfirmationDialog::tag);

VarnoDialogBoxOptions weakPasswordConfirmationDialogBoxOptions() {
  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("修改密码提醒");
  // Closing this way stores nothing.
  options.onClose = [] { startDetached(VarnoDialog::dismiss(kWeakPasswordConfirmationDialogTag)); };
  return options;
}

QWidget* body(ProviderContainer& container, const QString& account,
              const std::shared_ptr<bool>& doNotRemind) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 10, 20, 20);
  column->setSpacing(12);

  auto* text = noticeText(
      QStringLiteral(
          "检测到您账号的登录密码过于简单，可能存在安全风险，请立即下线修改密码再次登录。"),
      content);
  text->setObjectName(QStringLiteral("message"));
  column->addWidget(text);

  auto* label = new QLabel(QStringLiteral("不再提示"));
  label->setFont(varnoFont(13));
  // Starts unticked, matching the false that the public constructor puts into the flag.
  auto* remind = new VarnoCheckbox(
      false, [doNotRemind](bool value) { *doNotRemind = value; }, label, content);
  remind->setObjectName(QStringLiteral("doNotRemind"));
  column->addWidget(remind, 0, Qt::AlignLeft);
  column->addStretch();

  // The lambda keeps a bare pointer, so the container must outlive the dialog.
  ProviderContainer* owner = &container;
  VarnoTextButtonOptions options;
  options.width = 120;
  options.height = 32;
  // The account and the shared pointer are captured by copy, because body() has returned long
  // before the press.
  options.onPressed = [owner, account, doNotRemind] {
    startDetached(VarnoDialog::dismiss(kWeakPasswordConfirmationDialogTag));
    if (*doNotRemind) {
      owner->read<GlobalDataNotifier>().setPersistentData(QStringLiteral("noWeakPasswordList"),
                                                          account);
    }
  };
  auto* confirm = new VarnoTextButton(QStringLiteral("确定"), options, content);
  confirm->setObjectName(QStringLiteral("confirm"));
  column->addWidget(confirm, 0, Qt::AlignHCenter);
  return content;
}

}  // namespace

// Delegates so that the flag exists before body() runs. Members are initialised after the base
// class, so _doNotRemind could not yet be handed to body().
WeakPasswordConfirmationDialog::WeakPasswordConfirmationDialog(ProviderContainer& container,
                                                               QString account)
    : WeakPasswordConfirmationDialog(container, std::move(account), std::make_shared<bool>(false)) {
}

// body() copies the pointer while the base is built; only then is the parameter moved into
// _doNotRemind. Both refer to the same bool, so the member shows the current state of the
// checkbox.
WeakPasswordConfirmationDialog::WeakPasswordConfirmationDialog(ProviderContainer& container,
                                                               QString account,
                                                               std::shared_ptr<bool> doNotRemind)
    : VarnoDialogBox(380, 220, body(container, account, doNotRemind),
                     weakPasswordConfirmationDialogBoxOptions()),
      _doNotRemind(std::move(doNotRemind)) {}
