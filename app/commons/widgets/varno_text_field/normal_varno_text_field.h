#pragma once

#include "commons/widgets/varno_text_field/varno_text_field.h"

// The field with only the caller's rules and filters.
class NormalVarnoTextField : public VarnoTextField {
  Q_OBJECT

 public:
  explicit NormalVarnoTextField(VarnoTextFieldOptions options, QWidget* parent = nullptr)
      : VarnoTextField(std::move(options), parent) {}
};
