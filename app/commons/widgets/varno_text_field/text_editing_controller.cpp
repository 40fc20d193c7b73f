/*
 * Stores one value and emits changed() when a newly set value differs from it.
 */
#include "commons/widgets/varno_text_field/text_editing_controller.h"

TextEditingController::TextEditingController(const QString& text, QObject* parent)
    : QObject(parent), _value(TextEditingValue::withCursorAtEnd(text)) {}

void TextEditingController::setText(const QString& text) {
  setValue(TextEditingValue::withCursorAtEnd(text));
}

void TextEditingController::setValue(const TextEditingValue& value) {
  const int size = int(value.text.size());
  // Ends outside the text are pulled in: for "abc", 5 becomes 3.
  const TextEditingValue clamped{value.text, std::clamp(value.selectionBase, 0, size),
                                 std::clamp(value.selectionExtent, 0, size)};
  // An equal value is not announced, so a listener that writes the same value back stops here.
  if (clamped == _value) return;
  _value = clamped;
  emit changed();
}
