#pragma once

#include <optional>
#include <set>

#include "commons/widgets/varno_text_field/varno_text_field.h"

// The kinds of number a numeric field accepts.
enum class NumericType { positiveInteger, positiveDecimal, negativeInteger, negativeDecimal, zero };

// Corrects every edit of a numeric field: drops what is not part of a number of the allowed
// kinds, replaces a value above the maximum by the maximum, and explains each replacement with
// a warning notice. The cursor ends at the end of the text.
class NumericTextInputFormatter : public TextInputFormatter {
 public:
  NumericTextInputFormatter(std::set<NumericType> types, std::optional<int> max)
      : _types(std::move(types)), _max(max) {}

  // The corrected text, and the notice the correction calls for.
  struct Correction {
    QString text;
    std::optional<QString> notice;
  };
  Correction correct(const QString& text) const;

  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) override;

 private:
  std::set<NumericType> _types;
  std::optional<int> _max;
};

// A field for numbers of the allowed kinds (an empty set allows every kind) up to `max`.
// `min` is kept with the field for its screen; the field does not enforce it.
class NumericVarnoTextField : public VarnoTextField {
  Q_OBJECT

 public:
  NumericVarnoTextField(VarnoTextFieldOptions options, std::set<NumericType> types,
                        std::optional<int> max = std::nullopt,
                        std::optional<int> min = std::nullopt, QWidget* parent = nullptr);

  TextInputFormatters inputFormatters() const override;

  const std::set<NumericType>& types() const { return _types; }
  std::optional<int> max() const { return _max; }
  std::optional<int> min() const { return _min; }

 private:
  std::set<NumericType> _types;
  std::optional<int> _max;
  std::optional<int> _min;
  TextInputFormatterPtr _numeric;
};
