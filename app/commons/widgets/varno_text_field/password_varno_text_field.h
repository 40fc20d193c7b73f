#pragma once

#include <optional>

#include "commons/widgets/varno_text_field/varno_text_field.h"

class QAbstractButton;

// A password field: at most 20 characters, hidden behind "•" until its eye is pressed, with the
// rule chosen by `strong` (absent: not empty; true: upper and lower case letters and digits, 8
// to 20 characters without white space; false: none). Enter is not reported.
class PasswordVarnoTextField : public VarnoTextField {
  Q_OBJECT

 public:
  PasswordVarnoTextField(VarnoTextFieldOptions options, std::optional<bool> strong = std::nullopt,
                         QWidget* parent = nullptr);

  QList<ValidationRule> validationRules() const override;
  TextInputFormatters inputFormatters() const override;

  bool isTextHidden() const { return _hidden; }
  QWidget* eye() const { return _eye; }

  static constexpr int maxLength = 20;

 private:
  void toggleHidden();

  std::optional<bool> _strong;
  bool _hidden;
  QWidget* _eye;
  TextInputFormatterPtr _lengthLimit;
};
