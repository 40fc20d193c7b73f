#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// How much of the free width a column takes, relative to the others.
enum class ColumnSize { small, medium, large };

// One column of a paged table.
struct PagedTableColumn {
  QString key;
  QString header;
  ColumnSize size = ColumnSize::medium;
  std::optional<int> fixedWidth{};  // in place of a share of the width
  Qt::Alignment headerAlignment = Qt::AlignCenter;
  bool sortable = false;  // a tap on the header is reported
};

// One cell: a text with its look, or a view built for it (buttons, pictures, pills).
struct PagedTableCell {
  QString text{};
  Qt::Alignment alignment = Qt::AlignCenter;
  std::optional<QColor> color{};
  bool bold = false;
  std::function<QWidget*()> widget{};  // built each time the page is shown
};

// One row: its key (the record's id), its cells in column order and whether it can be ticked.
struct PagedTableRow {
  QString key;
  QList<PagedTableCell> cells;
  bool selectable = false;
};

// What a page load answers: the total number of rows and the rows of the page.
struct PagedTablePage {
  int total = 0;
  QList<PagedTableRow> rows;
};

// Loads the rows from `startIndex`, at most `count` of them. A failure (an exception) shows the
// table's error view.
using PageLoader = std::function<QCoro::Task<PagedTablePage>(int startIndex, int count)>;
