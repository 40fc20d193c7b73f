/*
 * Connects a record source to the paged table of the frame. The loader asks the source for rows
 * and turns each into a keyed table row with one cell per column, in column order. Header taps go
 * back to the source, which changes its sort and reloads the attached table, and the icon callback
 * reads that same sort, so the table keeps no sort state of its own.
 */
#include "screen/device/records/record_page_table.h"

#include <QHeaderView>
#include <QTableView>

#include "commons/widgets/paged_table/paged_table_model.h"
#include "screen/device/records/record_page_source.h"

namespace {

// The parameters are taken by value because the coroutine continues after a suspension, when
// references into the caller might no longer hold. If the source is already gone, the answer is a
// default page.
QCoro::Task<PagedTablePage> loadPage(QPointer<RecordPageSource> source,
                                     QList<PagedTableColumn> columns,
                                     RecordPageTable::CellOf cellOf, int startIndex, int count) {
  PagedTablePage page;
  if (!source) co_return page;
  auto rows = source->getRows(startIndex, count);
  const RecordsPageData data = co_await std::move(rows);
  page.total = data.total;
  for (int index = 0; index < int(data.rows.size()); ++index) {
    const RecordRow& row = data.rows[std::size_t(index)];
    PagedTableRow tableRow;
    // Only a text id becomes the key; an absent or numeric one leaves it empty.
    tableRow.key = record_rows::textOf(row, QStringLiteral("id")).value_or(QString());
    for (const PagedTableColumn& column : columns) {
      tableRow.cells << cellOf(column.key, row, index);
    }
    page.rows << tableRow;
  }
  co_return page;
}

RecordTableFrameOptions frameOptions(RecordPageSource& source, QList<PagedTableColumn> columns,
                                     RecordPageTable::CellOf cellOf, std::optional<QString> note) {
  RecordTableFrameOptions options;
  options.columns = columns;
  options.note = std::move(note);
  // Answers no icon for a column that is not sortable or not known. The source is captured by
  // plain reference here, as in the connections below, so it has to outlive the table.
  options.headerIcon = [&source, columns](const QString& key) -> std::optional<QString> {
    for (const PagedTableColumn& column : columns) {
      if (column.key == key && column.sortable) {
        return record_rows::sortIcon(key, source.sort().column, source.sort().direction);
      }
    }
    return std::nullopt;
  };
  QPointer<RecordPageSource> guarded(&source);
  options.loader = [guarded, columns, cellOf](int startIndex, int count) {
    return loadPage(guarded, columns, cellOf, startIndex, count);
  };
  return options;
}

}  // namespace

RecordPageTable::RecordPageTable(RecordPageSource& source, QList<PagedTableColumn> columns,
                                 CellOf cellOf, std::optional<QString> note, QWidget* parent)
    : RecordTableFrame(frameOptions(source, std::move(columns), std::move(cellOf), std::move(note)),
                       parent) {
  VarnoPagedTable* shown = table();
  source.attach(shown);
  // A tap needs no `force`: a new key changes the sort and the same key flips its direction, so
  // apply reports a change each time.
  connect(shown, &VarnoPagedTable::headerTapped, this,
          [&source](const QString& key) { source.refresh(key); });
  // Dropping the sort also clears sortOnly; a reorder left pending would otherwise make the next
  // load sort the old rows instead of fetching the new page.
  connect(shown, &VarnoPagedTable::pageChanged, this, [&source](int) { source.dropSort(); });
  connect(shown, &VarnoPagedTable::rowsPerPageChanged, this, [&source](int) { source.dropSort(); });
  // The header icons follow every reorder.
  connect(shown->model(), &QAbstractItemModel::modelReset, this,
          [shown] { shown->view()->horizontalHeader()->viewport()->update(); });
}
