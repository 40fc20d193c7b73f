#pragma once

#include <QList>
#include <QRegularExpression>
#include <memory>

#include "commons/widgets/varno_text_field/text_editing_value.h"

// An input filter: on every edit it gets the value before and after the edit and returns the
// value to keep.
class TextInputFormatter {
 public:
  virtual ~TextInputFormatter() = default;
  virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                            const TextEditingValue& newValue) = 0;
};

using TextInputFormatterPtr = std::shared_ptr<TextInputFormatter>;
using TextInputFormatters = QList<TextInputFormatterPtr>;

// Keeps at most `maxLength` characters (user-perceived characters, so a pair of surrogates
// counts once). An edit that would grow a full field with a collapsed cursor is refused;
// otherwise the text is cut at the limit.
class LengthLimitingTextInputFormatter : public TextInputFormatter {
 public:
  explicit LengthLimitingTextInputFormatter(int maxLength) : _maxLength(maxLength) {}
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) override;

 private:
  int _maxLength;
};

// Removes every match of a pattern (deny) or keeps only the matches (allow); the selection
// moves with the characters it stood between.
class FilteringTextInputFormatter : public TextInputFormatter {
 public:
  static TextInputFormatterPtr deny(const QString& pattern);
  static TextInputFormatterPtr allow(const QString& pattern);
  static TextInputFormatterPtr digitsOnly() { return allow(QStringLiteral("[0-9]")); }

  FilteringTextInputFormatter(const QString& pattern, bool allow);
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) override;

 private:
  QRegularExpression _pattern;
  bool _allow;
};

// Runs `formatters` in order over one edit.
TextEditingValue applyFormatters(const TextInputFormatters& formatters,
                                 const TextEditingValue& oldValue, TextEditingValue newValue);
