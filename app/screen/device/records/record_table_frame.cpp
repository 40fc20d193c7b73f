/*
 * Stacks a paged table above its pager and floats two scroll buttons over the table. The pager is
 * built on the table's own controller, and each button on one of the view's scroll bars, so the
 * table has to be created first. The buttons belong to no layout; placeScrollers positions them by
 * hand, once at construction and again after each resize.
 */
#include "screen/device/records/record_table_frame.h"

#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "commons/widgets/varno_data_table_pager.h"
#include "commons/widgets/varno_scroller_button.h"

const QList<int> RecordTableFrame::rowsPerPageChoices{10, 20, 50, 100, 200};

RecordTableFrame::RecordTableFrame(RecordTableFrameOptions options, QWidget* parent)
    : QWidget(parent) {
  VarnoPagedTableOptions tableOptions;
  tableOptions.columns = std::move(options.columns);
  tableOptions.loader = std::move(options.loader);
  // The starting size is taken from the list of choices, so the pager opens on a value it offers.
  tableOptions.rowsPerPage = rowsPerPageChoices.first();
  tableOptions.showCheckboxColumn = options.checkboxColumn;
  tableOptions.headerIcon = std::move(options.headerIcon);
  _table = new VarnoPagedTable(std::move(tableOptions), this);
  _table->setObjectName(QStringLiteral("recordTable"));

  QLabel* note = nullptr;
  if (options.note) {
    note = new QLabel(*options.note);
    note->setObjectName(QStringLiteral("pagerNote"));
    note->setStyleSheet(QStringLiteral("color:#737689;font-size:12px;"));
  }
  _pager =
      new VarnoDataTablePager(_table->controller(), rowsPerPageChoices, note, std::nullopt, this);
  _pager->setFixedHeight(64);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_table, 1);
  column->addWidget(_pager);

  _toTop = new VarnoScrollerButton(_table->view()->verticalScrollBar(),
                                   QStringLiteral("↑↑ 回到顶部 ↑↑"), this);
  _toLeft = new VarnoScrollerButton(_table->view()->horizontalScrollBar(),
                                    QStringLiteral("←← 回到左部 ←←"), this);
  placeScrollers();
}

void RecordTableFrame::resizeEvent(QResizeEvent* event) {
  // Qt lets the layout handle a resize before this handler runs, so the table already has its new
  // geometry when the buttons are placed from it.
  QWidget::resizeEvent(event);
  placeScrollers();
}

// Both near the table's lower edge, side by side in the middle.
void RecordTableFrame::placeScrollers() {
  const QSize top = _toTop->sizeHint();
  const QSize left = _toLeft->sizeHint();
  // The taller button sets the common top edge. For a table at 0,0 of 1000 × 600 and hints 30
  // high, y is 599 - 30 - 12 = 557; the middle is 499, so a first button 120 wide starts at 373
  // and the second at 505, which leaves a gap of 12.
  const int y = _table->geometry().bottom() - std::max(top.height(), left.height()) - 12;
  const int middle = _table->geometry().center().x();
  _toTop->setGeometry(middle - top.width() - 6, y, top.width(), top.height());
  _toLeft->setGeometry(middle + 6, y, left.width(), left.height());
  // The table is a sibling widget, so the buttons are lifted above it to stay visible.
  _toTop->raise();
  _toLeft->raise();
}
