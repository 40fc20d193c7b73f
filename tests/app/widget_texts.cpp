/*
 * Gathers the visible texts of a single widget by trying it against each known widget type in turn
 * and appending what matches to the caller's list. The tests are separate ifs, not a chain, so the
 * order of the texts follows the order of the checks. A widget of no known type, or a null one,
 * adds nothing.
 */
#include "widget_texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "screen/cloud/cloud_file_select.h"

namespace shell_test {

void collectTexts(QWidget* widget, QStringList& texts) {
  if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
  if (auto* field = qobject_cast<QLineEdit*>(widget)) texts << field->text();
  if (auto* file = qobject_cast<FileItem*>(widget)) texts << file->lines();
  if (auto* toast = qobject_cast<VarnoToastWidget*>(widget)) texts << toast->message();
  if (auto* notice = qobject_cast<VarnoNotifyWidget*>(widget)) texts << notice->message();
  if (auto* table = qobject_cast<QTableWidget*>(widget)) {
    for (int row = 0; row < table->rowCount(); ++row) {
      for (int column = 0; column < table->columnCount(); ++column) {
        // A cell that was never given an item returns null and is skipped, so positions in the
        // list don't map to cells.
        if (const QTableWidgetItem* item = table->item(row, column)) texts << item->text();
      }
    }
  }
  if (auto* table = qobject_cast<VarnoPagedTable*>(widget)) {
    for (const PagedTableRow& row : table->rows()) {
      for (const PagedTableCell& cell : row.cells) texts << cell.text;
    }
  }
}

}  // namespace shell_test
