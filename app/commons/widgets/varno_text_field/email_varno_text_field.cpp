/*
 * Puts an address rule and a character filter in front of whatever the caller supplies, so both
 * run before the caller's own.
 */
#include "commons/widgets/varno_text_field/email_varno_text_field.h"

EmailVarnoTextField::EmailVarnoTextField(VarnoTextFieldOptions options, QWidget* parent)
    : VarnoTextField(std::move(options), parent),
      _allowed(FilteringTextInputFormatter::allow(QStringLiteral("[a-zA-Z0-9._%+-@]"))) {}

QList<ValidationRule> EmailVarnoTextField::validationRules() const {
  // At least one character must precede the "@", so an empty text fails too.
  return QList<ValidationRule>{ValidationRule::pattern(
             QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"),
             QStringLiteral("请输入有效的邮箱"))} +
         VarnoTextField::validationRules();
}

TextInputFormatters EmailVarnoTextField::inputFormatters() const {
  return TextInputFormatters{_allowed} + VarnoTextField::inputFormatters();
}
