#pragma once

#include <QStringList>

class QWidget;

namespace shell_test {

// Adds the texts `widget` itself shows: a label's, a button's, a field's, the items of a table
// widget, the cells of a paged table, a cloud disk file row's lines, a toast's and a notice's.
// Its children are the caller's to walk.
void collectTexts(QWidget* widget, QStringList& texts);

}  // namespace shell_test
