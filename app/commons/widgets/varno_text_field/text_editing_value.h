#pragma once

#include <QString>
#include <algorithm>

// The text of a field with its selection; a collapsed selection is the cursor.
struct TextEditingValue {
  QString text;
  int selectionBase = 0;
  int selectionExtent = 0;

  static TextEditingValue withCursorAtEnd(const QString& text) {
    return {text, int(text.size()), int(text.size())};
  }
  bool isCollapsed() const { return selectionBase == selectionExtent; }
  int selectionStart() const { return std::min(selectionBase, selectionExtent); }
  int selectionEnd() const { return std::max(selectionBase, selectionExtent); }
  bool operator==(const TextEditingValue&) const = default;
};
