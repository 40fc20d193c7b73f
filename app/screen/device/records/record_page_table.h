#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "screen/device/records/record_rows.h"
#include "screen/device/records/record_table_frame.h"

class RecordPageSource;

// A record table over a RecordPageSource: rows keyed by their `id`, never ticked; a sortable
// header shows the sort icons and sorts the rows in hand; a page move or a new page size drops
// the sort.
class RecordPageTable : public RecordTableFrame {
  Q_OBJECT

 public:
  // The cell of a column for a row, given the row's position on the page (from 0).
  using CellOf = std::function<PagedTableCell(const QString& key, const RecordRow& row, int index)>;

  RecordPageTable(RecordPageSource& source, QList<PagedTableColumn> columns, CellOf cellOf,
                  std::optional<QString> note = std::nullopt, QWidget* parent = nullptr);
};
