/*
 * Builds the headings, input fields, links and button rows from which the record forms are put
 * together. The functions keep no state: they configure a widget, give the interactive ones an
 * object name, and pass the caller's callbacks on, so values and decisions stay with the form.
 * Larger pieces are made of smaller ones, as securityCodeSection joins a heading row, a link and a
 * field. CircleChoice likewise only reports a tap and leaves its value to its owner.
 */
#include "screen/device/records/form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>

#include "commons/detached_task.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_circle_checkbox.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/password_varno_text_field.h"
#include "screen/device/records/record_actions.h"
#include "screen/user/security_code_dialog.h"

namespace form_widgets {

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color:#333333;font-size:14px;font-weight:bold;"));
  return label;
}

QWidget* headingRow(const QString& text, QWidget* trailing, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(heading(text, row));
  line->addStretch();
  // The trailing widget may arrive without a parent, as the link from securityCodeSection does;
  // from here on the row owns it.
  trailing->setParent(row);
  line->addWidget(trailing);
  return row;
}

NormalVarnoTextField* accountField(const QString& hint,
                                   std::function<void(bool, const QString&)> onChanged,
                                   QWidget* parent) {
  VarnoTextFieldOptions options;
  options.hint = hint;
  options.clearIcon = VarnoTextField::standardClearIcon;
  // The anchors make the whole text count: "a1" passes, while "a" is too short and "a-1" holds a
  // character outside the class.
  options.validationRules = {ValidationRule::pattern(QStringLiteral("^[0-9a-zA-Z]{2,}$"),
                                                     QStringLiteral("请输入有效账号"))};
  options.onChanged = std::move(onChanged);
  auto* field = new NormalVarnoTextField(std::move(options), parent);
  field->setObjectName(QStringLiteral("account"));
  return field;
}

PasswordVarnoTextField* securityCodeField(std::function<void(bool, const QString&)> onChanged,
                                          QWidget* parent) {
  VarnoTextFieldOptions options;
  options.hint = QStringLiteral("请输入安全码");
  options.clearIcon = VarnoTextField::standardClearIcon;
  // Exactly six characters are accepted: "12ab56" passes, "12345" and "1234567" do not.
  options.validationRules = {ValidationRule::pattern(QStringLiteral("^[0-9a-zA-Z]{6}$"),
                                                     QStringLiteral("安全码必须为6位数字或字母"))};
  options.onChanged = std::move(onChanged);
  auto* field = new PasswordVarnoTextField(std::move(options), false, parent);
  field->setObjectName(QStringLiteral("securityCode"));
  return field;
}

PasswordVarnoTextField* securityCodeSection(ProviderContainer& container, QBoxLayout* column,
                                            std::function<void(bool, const QString&)> onChanged,
                                            QWidget* parent) {
  // The link is made without a parent because headingRow adopts it.
  column->addWidget(headingRow(QStringLiteral("安全码"), securityCodeLink(container), parent));
  PasswordVarnoTextField* field = securityCodeField(std::move(onChanged), parent);
  column->addWidget(field);
  return field;
}

QWidget* securityCodeLink(ProviderContainer& container, QWidget* parent) {
  QWidget* made = record_actions::link(
      QStringLiteral("设置安全码"),
      [&container] {
        // The coroutine lambda captures nothing and takes the container as a parameter. Parameters
        // are copied into the coroutine frame, whereas captures would live in the temporary
        // closure, which is gone once this statement ends while the dialog may still be open.
        startDetached([](ProviderContainer* owner) -> QCoro::Task<void> {
          auto shown = VarnoDialog::show([owner] { return new SecurityCodeDialog(*owner); },
                                         QString::fromLatin1(SecurityCodeDialog::tag));
          co_await std::move(shown);
        }(&container));
      },
      parent);
  made->setObjectName(QStringLiteral("setSecurityCode"));
  return made;
}

// The buttons get parent as their parent widget, while the row layout is handed to column, so
// column should belong to the layout of that same widget.
VarnoTextButton* confirmationButtons(QBoxLayout* column, const QString& confirmText,
                                     std::function<void()> onCancel,
                                     std::function<void()> onConfirm, QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setSpacing(20);
  // This stretch and the one after the confirm button share the spare width equally, which keeps
  // the pair centred.
  row->addStretch();
  VarnoTextButtonOptions cancel;
  cancel.type = ButtonType::normal;
  cancel.width = 88;
  cancel.height = 32;
  cancel.onPressed = std::move(onCancel);
  auto* cancelButton = new VarnoTextButton(QStringLiteral("取消"), cancel, parent);
  cancelButton->setObjectName(QStringLiteral("cancel"));
  row->addWidget(cancelButton);
  // The type is not set here, unlike for cancel, so the confirm button takes the default of
  // VarnoTextButtonOptions.
  VarnoTextButtonOptions confirm;
  confirm.width = 88;
  confirm.height = 32;
  confirm.onPressed = std::move(onConfirm);
  auto* confirmButton = new VarnoTextButton(confirmText, confirm, parent);
  confirmButton->setObjectName(QStringLiteral("confirm"));
  row->addWidget(confirmButton);
  row->addStretch();
  column->addLayout(row);
  return confirmButton;
}

// Ticking the box only runs onAgreed; nothing here ties the confirm button to it. The returned
// pointers let the form do that, for example by changing the button's state from its callback. All
// three widgets hang under bar, so deleting bar invalidates the other two pointers.
AgreementFooter agreementFooter(const QString& linkText, const QString& url,
                                const QString& confirmText, std::function<void(bool)> onAgreed,
                                std::function<void()> onConfirm, QWidget* parent) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* agreement = new VarnoCheckbox(false, std::move(onAgreed),
                                      new QLabel(QStringLiteral("已阅读并同意")), bar);
  agreement->setObjectName(QStringLiteral("agreement"));
  row->addWidget(agreement);
  QWidget* agreementLink = record_actions::link(
      linkText, [url] { record_actions::openPage(url); }, bar);
  agreementLink->setObjectName(QStringLiteral("agreementLink"));
  row->addWidget(agreementLink);
  // The stretch pushes the confirm button to the right end, away from the agreement and its link.
  row->addStretch();
  VarnoTextButtonOptions confirm;
  confirm.width = 88;
  confirm.height = 32;
  confirm.onPressed = std::move(onConfirm);
  auto* confirmButton = new VarnoTextButton(confirmText, confirm, bar);
  confirmButton->setObjectName(QStringLiteral("confirm"));
  row->addWidget(confirmButton);
  return {bar, agreement, confirmButton};
}

}  // namespace form_widgets

// The callback is invoked without a test for emptiness, so onTap must hold a callable.
CircleChoice::CircleChoice(const QString& text, bool value, std::function<void()> onTap,
                           QWidget* parent)
    : TappableWidget(parent), _text(text), _onTap(std::move(onTap)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  _box = new VarnoCircleCheckbox(value, new QLabel(text), this);
  // Without this the inner box would take the click itself; letting it through makes the whole
  // area, label included, one tap target whose value changes only through setValue.
  _box->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->addWidget(_box);
  setCursor(Qt::PointingHandCursor);
}

bool CircleChoice::value() const { return _box->value(); }

// Does not run _onTap itself, so an owner can set several choices from inside a tap callback, such
// as ticking one and clearing the others, without calling itself again.
void CircleChoice::setValue(bool value) { _box->setValue(value); }
