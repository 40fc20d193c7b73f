/*
 * Cleans the text of a numeric field after each user edit. The field appends its formatter to the
 * caller's filters; the formatter passes the edited text to correct(), shows the notice if one
 * comes back, and returns the corrected text. The field adds no validation rule of its own.
 */
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"

#include "commons/utils/varno_dialog.h"

namespace {

bool holds(const std::set<NumericType>& types, NumericType type) { return types.count(type) > 0; }

}  // namespace

NumericTextInputFormatter::Correction NumericTextInputFormatter::correct(
    const QString& input) const {
  // A minus anywhere but first, anything but minus, digits and point, and leading zeros that
  // are followed by a digit (with the minus in front of them).
  static const QRegularExpression stray(QStringLiteral("(?<!^)-|[^-\\d.]|^-?0+(?=\\d)"));
  static const QRegularExpression leadingZeros(QStringLiteral("^(-?)0+"));
  static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));

  QString text = input;
  text.remove(stray);
  if (!_types.empty()) {
    if (!holds(_types, NumericType::negativeInteger) &&
        !holds(_types, NumericType::negativeDecimal)) {
      text.remove(QLatin1Char('-'));
    }
    // The zeros go but the sign stays: "-0.5" becomes "-.5", which the number pattern still
    // accepts.
    if (!holds(_types, NumericType::zero)) text.replace(leadingZeros, QStringLiteral("\\1"));
    if (!holds(_types, NumericType::positiveDecimal) &&
        !holds(_types, NumericType::negativeDecimal)) {
      text.remove(QLatin1Char('.'));
    }
  }
  // Text with nothing numeric in it, such as "abc", ends here as empty and without a notice; the
  // next check could put the maximum in its place.
  if (text.isEmpty()) return {text, std::nullopt};
  // With decimals allowed, "1.2.3" keeps both points and fails here: a maximum of 100 gives "100",
  // no maximum gives an empty field.
  if (!number.match(text).hasMatch()) {
    if (!_max) return {QString(), QStringLiteral("无效数值，将置空")};
    const QString max = QString::number(*_max);
    return {max, QStringLiteral("无效数值，将替换为最大值(") + max + QLatin1Char(')')};
  }
  if (_max && text.toDouble() > double(*_max)) {
    const QString max = QString::number(*_max);
    return {max, QStringLiteral("最大值超限，将替换为最大值(") + max + QLatin1Char(')')};
  }
  return {text, std::nullopt};
}

TextEditingValue NumericTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                             const TextEditingValue& newValue) {
  if (newValue.text.isEmpty()) return newValue;
  const Correction correction = correct(newValue.text);
  if (correction.notice) VarnoDialog::showNotify(*correction.notice, NotifyKind::warning);
  return TextEditingValue::withCursorAtEnd(correction.text);
}

// The formatter is built from the members because the parameter has already been moved from;
// _numeric is declared after them, so they are set by then.
NumericVarnoTextField::NumericVarnoTextField(VarnoTextFieldOptions options,
                                             std::set<NumericType> types, std::optional<int> max,
                                             std::optional<int> min, QWidget* parent)
    : VarnoTextField(std::move(options), parent),
      _types(std::move(types)),
      _max(max),
      _min(min),
      _numeric(std::make_shared<NumericTextInputFormatter>(_types, _max)) {}

TextInputFormatters NumericVarnoTextField::inputFormatters() const {
  return VarnoTextField::inputFormatters() << _numeric;
}
