#pragma once

#include <QString>

class QLabel;
class QWidget;

// Texts from outside (a phone's clipboard, the service, another account's names) shown as the
// characters they are. Qt takes a text that merely looks like markup for rich text wherever it
// may choose: a label in its default format, every tooltip. Rich text would lay out tags, load
// pictures named in them and let a name restyle the window.
namespace plain_text {

// A label that shows `text` as it is.
QLabel* label(const QString& text, QWidget* parent = nullptr);

// A tooltip that shows `text` as it is: a text Qt would take for markup comes back escaped in a
// paragraph; any other text comes back unchanged.
QString toolTip(const QString& text);

}  // namespace plain_text
