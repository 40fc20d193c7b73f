#pragma once

#include "commons/widgets/varno_text_field/varno_text_field.h"

// A field for a mainland mobile number: digits only, at most 11, beginning with 13 to 19.
class MobileVarnoTextField : public VarnoTextField {
  Q_OBJECT

 public:
  explicit MobileVarnoTextField(VarnoTextFieldOptions options, QWidget* parent = nullptr);

  QList<ValidationRule> validationRules() const override;
  TextInputFormatters inputFormatters() const override;

 private:
  TextInputFormatters _own;
};
