#pragma once

#include "commons/widgets/varno_text_field/varno_text_field.h"

// A field for an e-mail address. Its filter keeps letters, digits, ".", "_", "%" and the range
// "+" to "@" (so also "/", ":" and the like, which the address rule then rejects).
class EmailVarnoTextField : public VarnoTextField {
  Q_OBJECT

 public:
  explicit EmailVarnoTextField(VarnoTextFieldOptions options, QWidget* parent = nullptr);

  QList<ValidationRule> validationRules() const override;
  TextInputFormatters inputFormatters() const override;

 private:
  TextInputFormatterPtr _allowed;
};
