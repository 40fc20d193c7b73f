/*
 * Shows a table's paging state and turns the user's choices into calls on the table's paginator
 * controller. Every change notice from that controller stores its page size, refreshes the widgets
 * and then moves the page-number controller; page buttons and the size list go the other way. The
 * page field first waits for a pause in typing and then sets the page-number controller. Page
 * indexes count from 0 inside, and only the typed page number counts from 1.
 */
#include "commons/widgets/varno_data_table_pager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "commons/utils/assets.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/widgets/number_paginator.h"
#include "commons/widgets/paged_table/paginator_controller.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"

namespace {

constexpr QSize kDropdownSize(88, 28);
constexpr int kGoToWidth = 60;
constexpr int kGoToHeight = 28;

QLabel* pagerText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(varnoFont(14));
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, QColor::fromRgba(VarnoColors::textDark));
  label->setPalette(colours);
  return label;
}

// Style sheets take images by url, so the arrow's path is filled into the single placeholder at
// run time.
QString dropdownStyle() {
  return QStringLiteral(
             "QComboBox { background: white; border: 0.6px solid #D8D8D8; border-radius: 3px;"
             " padding-left: 4px; color: #333333; }"
             "QComboBox::drop-down { border: none; width: 24px; }"
             "QComboBox::down-arrow { image: url(%1); width: 20px; height: 20px; }"
             "QComboBox QAbstractItemView { background: white; border: none; outline: none;"
             " padding: 0px; color: #333333; selection-background-color: #F4F3F8;"
             " selection-color: #333333; }"
             "QComboBox QAbstractItemView::item { min-height: 28px; padding: 0px 4px; }")
      .arg(assets::resourcePath(QStringLiteral("assets/svg/kit_expand_more.svg")));
}

}  // namespace

// A missing key becomes the text "null", and a null controller is accepted: the pager then stays
// empty.
VarnoDataTablePager::VarnoDataTablePager(PaginatorController* controller,
                                         QList<int> availableRowsPerPage, QWidget* leading,
                                         std::optional<QString> key, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _availableRowsPerPage(std::move(availableRowsPerPage)),
      _key(key.value_or(QStringLiteral("null"))),
      _pageNumbers(new NumberPaginatorController(this)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // All parts sit in one inner widget, so they can be hidden together without touching the pager's
  // own visibility.
  _content = new QWidget(this);
  outer->addWidget(_content);

  auto* row = new QHBoxLayout(_content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (leading != nullptr) {
    leading->setParent(_content);
    row->addWidget(leading, 0, Qt::AlignVCenter);
  }
  // Equal stretches on both sides centre the row; with a leading view the last stretch is 0 and
  // this one takes all the free space.
  row->addStretch(1);  // the rest is centred, or pushed right by the leading view

  _total = pagerText(totalText(0), _content);
  row->addWidget(_total, 0, Qt::AlignVCenter);
  row->addSpacing(6);

  _pageSizes = new QComboBox(_content);
  _pageSizes->setFixedSize(kDropdownSize);
  _pageSizes->setFont(varnoFont(14));
  _pageSizes->setStyleSheet(dropdownStyle());
  // The size is stored as item data, so the handler does not have to parse the label.
  for (int size : _availableRowsPerPage) _pageSizes->addItem(pageSizeText(size), size);
  _pageSizes->view()->setFixedWidth(kDropdownSize.width());
  // activated fires for user choices only, so the setCurrentIndex call in rebuild does not come
  // back as a choice.
  connect(_pageSizes, &QComboBox::activated, this,
          [this](int index) { onPageSizeChosen(_pageSizes->itemData(index).toInt()); });
  row->addWidget(_pageSizes, 0, Qt::AlignVCenter);

  _paginator = new NumberPaginator(_pageNumbers, _content);
  _paginator->onPageChange = [this](int index) { onPageChange(index); };
  row->addSpacing(paginatorMargin);
  row->addWidget(_paginator, 0, Qt::AlignVCenter);
  row->addSpacing(paginatorMargin);

  row->addWidget(pagerText(QStringLiteral("前往"), _content), 0, Qt::AlignVCenter);
  row->addSpacing(4);
  _goTo = new NumericVarnoTextField(
      {.onChanged = [this](bool, const QString& text) { onGoToChanged(text); },
       .width = kGoToWidth,
       .height = kGoToHeight,
       .hint = QStringLiteral("页码"),
       .padding = QMargins(8, 0, 8, 0)},
      {NumericType::positiveInteger}, std::nullopt, std::nullopt, _content);
  row->addWidget(_goTo, 0, Qt::AlignVCenter);
  row->addSpacing(4);
  row->addWidget(pagerText(QStringLiteral("页"), _content), 0, Qt::AlignVCenter);
  row->addStretch(leading != nullptr ? 0 : 1);

  if (_controller != nullptr) {
    connect(_controller, &PaginatorController::changed, this,
            &VarnoDataTablePager::onControllerChanged);
    // A table that is already showing has reported before the pager existed.
    if (_controller->isAttached()) _pageSize = _controller->rowsPerPage();
  }
  rebuild();
}

// The delayed jump captures this pager, so it must not outlive it.
VarnoDataTablePager::~VarnoDataTablePager() { Debounce::cancel(navigateKey()); }

QString VarnoDataTablePager::totalText(int rowCount) {
  return QStringLiteral("共") + QString::number(rowCount) + QStringLiteral("条数据");
}

QString VarnoDataTablePager::pageSizeText(int size) {
  return QString::number(size) + QStringLiteral("条/页");
}

// Names the pending jump. Pagers without a key all get the same name, so those that live side by
// side need different keys.
QString VarnoDataTablePager::navigateKey() const { return QStringLiteral("navigateToPage") + _key; }

bool VarnoDataTablePager::attached() const {
  return _controller != nullptr && _controller->isAttached();
}

// Tests the hidden flag and not isVisible, which would be false whenever a parent is not shown.
bool VarnoDataTablePager::isShowingContent() const { return !_content->isHidden(); }

int VarnoDataTablePager::currentRowIndex() const {
  return attached() ? _controller->currentRowIndex() : 0;
}

int VarnoDataTablePager::pageSize() const { return attached() ? _controller->rowsPerPage() : 0; }

int VarnoDataTablePager::rowCount() const { return attached() ? _controller->rowCount() : 0; }

// Rounds up: 45 rows at 20 per page give 64 / 20 = 3 pages, and 40 rows give 59 / 20 = 2. An empty
// table counts as one page, so the result is never 0. The stored size comes before the
// controller's, so a fresh choice counts at once.
int VarnoDataTablePager::pageCount() const {
  const int rows = rowCount();
  const int size = _pageSize.value_or(pageSize());
  if (rows < 1 || size < 1) return 1;
  return (rows + size - 1) / size;
}

// With 20 rows per page, first row 40 is index 2. A size of 0 gives index 0 and avoids the
// division.
int VarnoDataTablePager::currentPageIndex() const {
  const int size = pageSize();
  const int index = size > 0 ? currentRowIndex() / size : 0;
  return index < pageCount() ? index : 0;  // a first row beyond the last page marks page 1
}

// One page gives 3 slots, five give 7, and eight or more give 10, so the box is between 108 and
// 374 pixels wide.
int VarnoDataTablePager::pageButtonCount() const { return std::clamp(pageCount() + 2, 3, 10); }

// The order matters: the page count depends on the stored size, and rebuild gives the paginator
// the new count before the current page is set, so the index fits the range.
void VarnoDataTablePager::onControllerChanged() {
  if (attached()) _pageSize = _controller->rowsPerPage();
  rebuild();
  if (attached()) _pageNumbers->setCurrentPage(currentPageIndex());
}

// Reads everything afresh from the controller, and leaves the hidden widgets as they were when
// there is nothing to show.
void VarnoDataTablePager::rebuild() {
  const bool show = attached() && _pageSize.has_value();
  _content->setVisible(show);
  if (!show) return;
  _total->setText(totalText(rowCount()));
  const int shown = _availableRowsPerPage.indexOf(*_pageSize);
  // A size missing from the list gives -1, which clears the selection and lets the placeholder
  // show the real size.
  _pageSizes->setCurrentIndex(shown);
  if (shown < 0) _pageSizes->setPlaceholderText(pageSizeText(*_pageSize));
  _paginator->configure(pageCount(), currentPageIndex(), paginatorWidth());
}

// The controller moves by row, not by page: index 2 at 20 rows per page asks for row 40.
void VarnoDataTablePager::onPageChange(int index) {
  if (!attached()) return;
  // Dropping the current page also keeps a move that began in the controller from being sent back
  // to it.
  if (index < 0 || index >= pageCount() || index == currentPageIndex()) return;
  _controller->goToPageWithRow(index * _pageSize.value_or(pageSize()));
}

void VarnoDataTablePager::onPageSizeChosen(int size) {
  if (!attached() || size <= 0) return;
  _pageSize = size;
  // If the controller already has this size there is no change to wait for, so the widgets are
  // refreshed directly.
  if (_controller->rowsPerPage() != size) {
    _controller->setRowsPerPage(size);
  } else {
    rebuild();
  }
}

void VarnoDataTablePager::onGoToChanged(const QString& text) {
  if (!attached()) return;
  bool isNumber = false;
  const int page = text.trimmed().toInt(&isNumber);
  // Text that is no number, a page out of range and the page already shown start no jump.
  if (!isNumber || page <= 0 || page > pageCount() || page == currentPageIndex() + 1) return;
  // Typing "1" and then "12" within the delay jumps only to page 12, provided it exists.
  Debounce::debounce(navigateKey(), goToDelay, [this, page] {
    // The table may have been detached during the delay. The typed page counts from 1, the index
    // from 0.
    if (attached()) _pageNumbers->setCurrentPage(page - 1);
  });
}
