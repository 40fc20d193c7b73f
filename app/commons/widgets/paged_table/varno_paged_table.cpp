/*
 * Shows rows page by page, loading them asynchronously and laying a spinner, an empty view or an
 * error view over the table body. A move or a new page size changes the position, announces it and
 * calls reload; load then hands its result to showPage or showFailure. _generation numbers the
 * loads, so an overtaken one ends without touching the widgets. _loading, _failed and _everLoaded
 * decide in placeStateViews which overlay is visible, so it has to run after they change.
 */
#include "commons/widgets/paged_table/varno_paged_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/network/http/call_session.h"
#include "commons/utils/assets.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/scroll_style.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"

namespace {

constexpr int kCheckboxColumnWidth = 48;
constexpr int kSpinnerSize = 36;
constexpr qreal kSpinnerStroke = 4;
constexpr int kStateGap = 12;

// Share of the free width of each column size, relative to a medium column.
double weight(ColumnSize size) {
  // Where a medium column gets 100 pixels, a small one gets 67 and a large one 120.
  switch (size) {
    case ColumnSize::small:
      return 0.67;
    case ColumnSize::large:
      return 1.2;
    case ColumnSize::medium:
      break;
  }
  return 1.0;
}

QLabel* stateText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(varnoFont(14));
  label->setAlignment(Qt::AlignCenter);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, QColor::fromRgba(VarnoColors::textGrey));
  label->setPalette(colours);
  return label;
}

}  // namespace

const QString VarnoPagedTable::emptyText = QStringLiteral("这里空空如也~");
const QString VarnoPagedTable::errorText = QStringLiteral("请求出错，您可尝试重新加载数据");
const QString VarnoPagedTable::retryText = QStringLiteral("点击重试");
const QString VarnoPagedTable::emptyPicture = QStringLiteral("assets/images/no_data.png");

// Builds the table and its overlays but loads nothing; that waits for the first showEvent or a
// call to reload. Without a controller in the options, the table makes one as its own child. Rows
// per page are at least 1 because goToPageWithRow divides by them.
VarnoPagedTable::VarnoPagedTable(VarnoPagedTableOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _controller(_options.controller != nullptr ? _options.controller
                                                 : new PaginatorController(this)),
      _rowsPerPage(std::max(1, _options.rowsPerPage)) {
  _model = new PagedTableModel(_options.columns, _options.showCheckboxColumn, this);
  _view = new QTableView(this);
  _view->setModel(_model);
  auto* header = new PagedTableHeader(_model, _options.headerIcon, _options.headingFontSize, _view);
  _view->setHorizontalHeader(header);
  header->setFixedHeight(_options.headingRowHeight);
  _view->verticalHeader()->hide();
  _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  _view->verticalHeader()->setDefaultSectionSize(_options.dataRowHeight);
  _view->setShowGrid(false);
  _view->setSelectionMode(QAbstractItemView::NoSelection);
  _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  _view->setFocusPolicy(Qt::NoFocus);
  _view->setFrameShape(QFrame::NoFrame);
  _view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->setItemDelegate(new PagedTableDelegate(_model, _view));
  _view->setStyleSheet(QStringLiteral("QTableView { background: white; border: none; }") +
                       thinScrollBarsStyleSheet());
  // A scroll bar that appears narrows the viewport without resizing this widget, so the columns
  // follow the viewport's own resize events.
  _view->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_view);

  connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
    const std::optional<int> column = _model->tableColumn(section);
    if (!column) {
      // With one of three rows ticked the page is not full, so a click ticks all three; only a
      // full page is unticked.
      if (_model->hasCheckboxColumn()) _model->selectPage(!_model->pageFullySelected());
      return;
    }
    const PagedTableColumn& spec = _model->columns().at(*column);
    if (spec.sortable) emit headerTapped(spec.key);
  });
  connect(_model, &PagedTableModel::selectionChanged, this, [this, header] {
    // The select-all box is painted from the model's state, so the header has to repaint when
    // ticks change.
    header->viewport()->update();
    emit selectionChanged();
  });

  _empty = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->setSpacing(kStateGap);
  emptyColumn->addStretch(1);
  auto* picture = new QLabel(_empty);
  const QImage source(assets::resourcePath(emptyPicture));
  if (!source.isNull()) {
    // Keeps the picture's proportions: a source of 400 by 300 gets a height of three quarters of
    // the width. The cast avoids an integer division.
    const int height = qRound(emptyPictureWidth * double(source.height()) / source.width());
    picture->setPixmap(QPixmap::fromImage(
        assets::render(emptyPicture, QSize(emptyPictureWidth, height), devicePixelRatioF())));
  }
  picture->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(picture);
  emptyColumn->addWidget(stateText(emptyText, _empty));
  emptyColumn->addStretch(1);
  // Hidden explicitly, as a child would otherwise appear together with the table.
  _empty->hide();

  _error = new QWidget(this);
  auto* errorColumn = new QVBoxLayout(_error);
  errorColumn->setSpacing(kStateGap);
  errorColumn->addStretch(1);
  errorColumn->addWidget(stateText(errorText, _error));
  // A retry action, when set, takes the place of the plain reload.
  _retry = new VarnoTextButton(retryText,
                               {.onPressed = [this] { _retryAction ? _retryAction() : reload(); },
                                .type = ButtonType::primary,
                                .width = 100,
                                .height = 32},
                               _error);
  errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  _error->hide();

  _spinner = new VarnoCircularProgress(kSpinnerSize, QColor::fromRgba(VarnoColors::accent),
                                       kSpinnerStroke, this);
  _spinner->hide();

  // Comes last because attaching announces a change, and listeners may then read the table's
  // values through the controller.
  _controller->attach(this);
}

VarnoPagedTable::~VarnoPagedTable() {
  ++_generation;  // a load still running is dropped
  if (_controller != nullptr) _controller->detach(this);
}

// The reference leads into the model, where the next page that loads replaces the rows.
const QList<PagedTableRow>& VarnoPagedTable::rows() const { return _model->rows(); }

const QSet<QString>& VarnoPagedTable::selectedKeys() const { return _model->selectedKeys(); }

void VarnoPagedTable::setSelected(const QString& key, bool selected) {
  _model->setSelected(key, selected);
}

void VarnoPagedTable::clearSelection() { _model->clearSelection(); }

// isHidden looks at the view's own flag, so the answer also holds while the table itself is not on
// screen.
bool VarnoPagedTable::isShowingEmpty() const { return !_empty->isHidden(); }

bool VarnoPagedTable::isShowingError() const { return !_error->isHidden(); }

void VarnoPagedTable::goToPageWithRow(int rowIndex) {
  // Rounds down to the start of a page: with 20 rows per page, row 45 gives 45 / 20 = 2 and so 40.
  // Negative rows count as 0; a row past the end is dealt with in showPage once the total is
  // known.
  const int first = std::max(0, rowIndex) / _rowsPerPage * _rowsPerPage;
  if (first == _firstRowIndex) return;
  // Set before the signals, so that listeners who ask for the position already get the new one.
  _firstRowIndex = first;
  emit pageChanged(first);
  if (_controller != nullptr) _controller->notify();
  reload();
}

void VarnoPagedTable::setRowsPerPage(int rowsPerPage) {
  if (rowsPerPage <= 0 || rowsPerPage == _rowsPerPage) return;
  _rowsPerPage = rowsPerPage;
  // A page start for one size may not be one for another: row 40 starts a page of 20 rows but not
  // one of 50. Row 0 fits every size.
  _firstRowIndex = 0;
  emit rowsPerPageChanged(rowsPerPage);
  if (_controller != nullptr) _controller->notify();
  reload();
}

void VarnoPagedTable::reload() { startDetached(load()); }

QCoro::Task<> VarnoPagedTable::load() {
  // If a second reload starts while the first is waiting, the first holds 1 and the member is 2,
  // so the first gives up when it resumes.
  const std::uint64_t generation = ++_generation;
  _loading = true;
  // Shows the spinner before the wait; the old rows stay in the model beneath it until the result
  // arrives.
  placeStateViews();
  QPointer<VarnoPagedTable> self(this);
  std::optional<PagedTablePage> page;
  bool sessionEnded = false;
  try {
    if (_options.loader) {
      PagedTablePage loaded = co_await _options.loader(_firstRowIndex, _rowsPerPage);
      page = std::move(loaded);
    } else {
      // Without a loader the table counts as loaded with no rows, so the empty view appears.
      page = PagedTablePage{};
    }
  } catch (const CallOfEndedSession&) {
    sessionEnded = true;
  } catch (...) {
    page.reset();
  }
  // The pointer is tested first, since _generation may not be read once the table is destroyed. An
  // overtaken load leaves _loading set for the one that replaced it.
  if (self == nullptr || generation != _generation) co_return;  // gone, or overtaken
  _loading = false;
  if (sessionEnded) {
    // Nothing failed that the user could try again: the notice of the session's end says why.
    placeStateViews();
  } else if (page) {
    showPage(*page);
  } else {
    showFailure();
  }
}

void VarnoPagedTable::showPage(const PagedTablePage& page) {
  _failed = false;
  _total = std::max(0, page.total);
  // With a total of 40, rows 0 to 39 exist, so a page starting at 40 is beyond them. The test for
  // a position above 0 keeps an empty table from reloading for ever.
  if (_firstRowIndex > 0 && _firstRowIndex >= _total) {
    // The page lies beyond the rows (rows went away): back to the first page.
    _firstRowIndex = 0;
    emit pageChanged(0);
    if (_controller != nullptr) _controller->notify();
    reload();
    return;
  }
  // The model's reset makes the view discard the index widgets of the page before, so the new ones
  // can be set only afterwards.
  _model->setRows(page.rows);
  buildCellWidgets();
  // Must be set before placeStateViews, which shows the empty view only after a page has loaded.
  _everLoaded = true;
  _view->verticalScrollBar()->setValue(0);
  placeStateViews();
  if (_controller != nullptr) _controller->notify();
}

// Clears the rows but keeps the position, so a reload asks for the same page again. The ticked
// keys are not touched.
void VarnoPagedTable::showFailure() {
  _failed = true;
  _model->setRows({});
  placeStateViews();
}

void VarnoPagedTable::buildCellWidgets() {
  const QList<PagedTableRow>& rows = _model->rows();
  for (int row = 0; row < rows.size(); ++row) {
    const QList<PagedTableCell>& cells = rows.at(row).cells;
    // Stops at the shorter of the two lists, so cells beyond the last column build no widget.
    for (int column = 0; column < cells.size() && column < _model->columns().size(); ++column) {
      const PagedTableCell& cell = cells.at(column);
      if (!cell.widget) continue;
      auto* holder = new QWidget();
      auto* line = new QHBoxLayout(holder);
      line->setContentsMargins(PagedTableDelegate::cellPadding, 0, PagedTableDelegate::cellPadding,
                               0);
      line->addWidget(cell.widget(), 0, cell.alignment | Qt::AlignVCenter);
      // The view takes ownership of the holder, and with it of the cell's widget inside.
      _view->setIndexWidget(_model->index(row, _model->modelColumn(column)), holder);
    }
  }
}

void VarnoPagedTable::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Generation 0 means no load has started yet; a reload called before the first show is not
  // repeated here.
  if (!_everLoaded && _generation == 0) reload();  // the first page, when first shown
}

void VarnoPagedTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeStateViews();
}

bool VarnoPagedTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _view->viewport() && event->type() == QEvent::Resize) {
    layoutColumns();
    placeStateViews();
  }
  return QWidget::eventFilter(watched, event);
}

void VarnoPagedTable::layoutColumns() {
  QHeaderView* header = _view->horizontalHeader();
  const QList<PagedTableColumn>& columns = _model->columns();
  // A viewport narrower than the minimum width still gets columns of that total, and the table
  // scrolls sideways.
  int free = std::max(_view->viewport()->width(), _options.minWidth);
  double shares = 0;
  if (_model->hasCheckboxColumn()) {
    header->resizeSection(0, kCheckboxColumnWidth);
    free -= kCheckboxColumnWidth;
  }
  for (const PagedTableColumn& column : columns) {
    if (column.fixedWidth) {
      free -= *column.fixedWidth;
    } else {
      shares += weight(column.size);
    }
  }
  // Fixed columns may use up all the width; the shared ones then get 0 rather than a negative
  // width.
  free = std::max(0, free);
  int given = 0;
  int lastShared = -1;
  for (int index = 0; index < columns.size(); ++index) {
    const PagedTableColumn& column = columns.at(index);
    int width = column.fixedWidth.value_or(0);
    if (!column.fixedWidth) {
      // With 600 free for a small, a medium and a large column the shares add up to 2.87, giving
      // 140, 209 and 250. That is 599, and the missing pixel is added to the large column below if
      // it is last.
      width = shares > 0 ? int(free * weight(column.size) / shares) : 0;
      given += width;
      lastShared = index;
    }
    header->resizeSection(_model->modelColumn(index), width);
  }
  if (lastShared >= 0) {
    // Rounding left-overs go to the last shared column, so the rows fill the width exactly.
    const int section = _model->modelColumn(lastShared);
    header->resizeSection(section, header->sectionSize(section) + free - given);
  }
}

void VarnoPagedTable::placeStateViews() {
  // The viewport leaves out the heading row, so the overlays cover only the body and the headers
  // stay in reach.
  const QRect body(_view->viewport()->mapTo(this, QPoint(0, 0)), _view->viewport()->size());
  _spinner->move(body.center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
  _spinner->setVisible(_loading);
  _empty->setGeometry(body);
  // The three conditions exclude each other: loading hides both other views, and a failure keeps
  // the cleared rows from passing for an empty result.
  _empty->setVisible(!_loading && !_failed && _everLoaded && _model->rows().isEmpty());
  _error->setGeometry(body);
  _error->setVisible(!_loading && _failed);
  // Puts the overlays above the table view, which is a sibling and would otherwise be able to
  // cover them.
  for (QWidget* state : {_empty, _error, static_cast<QWidget*>(_spinner)}) state->raise();
}
