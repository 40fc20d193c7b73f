/*
 * Filters one edit on its way into a field. applyFormatters passes the new value through the
 * formatters one after another, while each sees the same value from before the edit. The length
 * limit and the pattern filter return the kept text together with a selection that fits it.
 */
#include "commons/widgets/varno_text_field/text_input_formatter.h"

#include <QTextBoundaryFinder>

namespace {

// Positions (in UTF-16 units) where user-perceived characters begin, and the text's end.
QList<int> characterBounds(const QString& text) {
  // For "a" followed by a surrogate pair this gives 0, 1, 3: the number of characters is the
  // list's size less one, which is 0 for empty text.
  QList<int> bounds{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    bounds.append(int(at));
  }
  if (bounds.back() != text.size()) bounds.append(int(text.size()));
  return bounds;
}

}  // namespace

TextEditingValue LengthLimitingTextInputFormatter::formatEditUpdate(
    const TextEditingValue& oldValue, const TextEditingValue& newValue) {
  // A negative limit means no limit.
  if (_maxLength < 0) return newValue;
  const QList<int> bounds = characterBounds(newValue.text);
  const int length = int(bounds.size()) - 1;
  if (length <= _maxLength) return newValue;
  // With a limit of 3 and the cursor before "abc", typing "x" is refused; cutting "xabc" to "xab"
  // would lose the last character.
  if (int(characterBounds(oldValue.text).size()) - 1 == _maxLength && oldValue.isCollapsed()) {
    return oldValue;
  }
  // The length exceeds the limit here, so the index exists, and a cut at a bound does not split a
  // character.
  const int cut = bounds.at(_maxLength);
  return {newValue.text.left(cut), std::min(newValue.selectionBase, cut),
          std::min(newValue.selectionExtent, cut)};
}

TextInputFormatterPtr FilteringTextInputFormatter::deny(const QString& pattern) {
  return std::make_shared<FilteringTextInputFormatter>(pattern, false);
}

TextInputFormatterPtr FilteringTextInputFormatter::allow(const QString& pattern) {
  return std::make_shared<FilteringTextInputFormatter>(pattern, true);
}

FilteringTextInputFormatter::FilteringTextInputFormatter(const QString& pattern, bool allow)
    : _pattern(pattern), _allow(allow) {}

TextEditingValue FilteringTextInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                               const TextEditingValue& newValue) {
  const QString& text = newValue.text;
  QString kept;
  int base = newValue.selectionBase;
  int extent = newValue.selectionExtent;
  int newBase = 0;
  int newExtent = 0;
  int at = 0;
  // Copies text[from, to) when it is kept, and moves the selection ends that lie in it.
  const auto take = [&](int from, int to, bool keep) {
    // An end on the border of two pieces is set by both calls, to the same place. Keeping the
    // digits of "1a2" with the cursor at 2 gives "12" with the cursor at 1.
    if (base >= from && base <= to) newBase = int(kept.size()) + (keep ? base - from : 0);
    if (extent >= from && extent <= to) newExtent = int(kept.size()) + (keep ? extent - from : 0);
    if (keep) kept += text.mid(from, to - from);
  };
  auto matches = _pattern.globalMatch(text);
  while (matches.hasNext()) {
    const auto match = matches.next();
    const int start = int(match.capturedStart());
    const int end = int(match.capturedEnd());
    if (start > at) take(at, start, !_allow);
    if (end > start) take(start, end, _allow);
    at = std::max(at, end);
  }
  // Covers what follows the last match, or the whole text when nothing matched.
  if (at < text.size() || text.isEmpty()) take(at, int(text.size()), !_allow);
  return {kept, newBase, newExtent};
}

TextEditingValue applyFormatters(const TextInputFormatters& formatters,
                                 const TextEditingValue& oldValue, TextEditingValue newValue) {
  for (const TextInputFormatterPtr& formatter : formatters) {
    if (formatter) newValue = formatter->formatEditUpdate(oldValue, newValue);
  }
  return newValue;
}
