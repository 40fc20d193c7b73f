/*
 * Adds a number rule and two filters ahead of the caller's.
 */
#include "commons/widgets/varno_text_field/mobile_varno_text_field.h"

MobileVarnoTextField::MobileVarnoTextField(VarnoTextFieldOptions options, QWidget* parent)
    : VarnoTextField(std::move(options), parent),
      _own{FilteringTextInputFormatter::digitsOnly(),
           std::make_shared<LengthLimitingTextInputFormatter>(11)} {}

QList<ValidationRule> MobileVarnoTextField::validationRules() const {
  return QList<ValidationRule>{ValidationRule::pattern(QStringLiteral("^1[3-9][0-9]{9}$"),
                                                       QStringLiteral("请输入有效的手机号"))} +
         VarnoTextField::validationRules();
}

// Digits are filtered before the limit: "138-1234-5678" becomes 11 digits and is kept whole, while
// a limit of 11 first would cut it.
TextInputFormatters MobileVarnoTextField::inputFormatters() const {
  return _own + VarnoTextField::inputFormatters();
}
