/*
 * Shows a filter bar above a paged table, with a footer for moving through the pages. The filter
 * widgets write into _filters as the user edits them but send no request; a load happens when the
 * table calls its loader, and _loadPage then reads _filters as they stand. Searching and resetting
 * both go through toFirstPage, which makes the table load from row 0. The footer knows nothing of
 * the filters: it follows the table's controller and redraws on its changed signal. The coroutines
 * hold the page through a QPointer, because it can be deleted while they wait.
 */
#include "screen/user/log_events_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "commons/detached_task.h"
#include "commons/widgets/paged_table/paginator_controller.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/tappable_widget.h"
#include "commons/widgets/varno_date_range_picker.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "screen/user/account/account_widgets.h"

namespace {

// "2024-3-5": the day without leading zeros.
QString dayText(const QDate& day) {
  return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

// Reads back the text that dayText writes, so the picker can open on the dates already chosen.
// Missing text, a count of parts other than three, or a day that does not exist gives no date.
std::optional<QDate> dayOf(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QStringList parts = text->split(QLatin1Char('-'));
  if (parts.size() != 3) return std::nullopt;
  bool ok[3] = {};
  // toInt gives 0 for text that is no number, so each part reports through its own flag. isValid
  // then turns away what parses but is no day, such as "2024-2-30".
  const QDate day(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]));
  if (!ok[0] || !ok[1] || !ok[2] || !day.isValid()) return std::nullopt;
  return day;
}

// The table's footer: the rows shown and the total, and the first, previous, next and last
// page.
QWidget* pager(PaginatorController* controller) {
  auto* footer = new QWidget;
  auto* layout = new QHBoxLayout(footer);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->addStretch();
  auto* range = new QLabel;
  range->setObjectName(QStringLiteral("pageRange"));
  range->setFont(varnoFont(13));
  layout->addWidget(range);
  // The index of the first row on the last page. With 10 rows a page, 25 rows give 24 / 10 * 10 =
  // 20, and 20 rows give 19 / 10 * 10 = 10, not an empty page at 20. The max keeps an empty table
  // at 0 even when a page holds one row. The page size must not be 0.
  const auto lastRow = [controller] {
    const int size = controller->rowsPerPage();
    return std::max(0, (controller->rowCount() - 1) / size * size);
  };
  struct Move {
    const char* name;
    const char* text;
    std::function<int()> target;
  };
  // The targets are functions, so they are worked out at the press from the row count and place of
  // that moment. refresh addresses the buttons by their position here: the first two go back, the
  // last two go forward.
  const Move moves[] = {
      {"firstPage", "«", [] { return 0; }},
      {"previousPage", "‹",
       [controller] {
         // Stops at row 0 when less than a full page lies before the current row.
         return std::max(0, controller->currentRowIndex() - controller->rowsPerPage());
       }},
      {"nextPage", "›",
       [controller, lastRow] {
         // With 25 rows, from row 10 this gives min(20, 20) = 20, and from row 20 it stays at 20.
         return std::min(lastRow(), controller->currentRowIndex() + controller->rowsPerPage());
       }},
      {"lastPage", "»", lastRow},
  };
  QList<VarnoTextButton*> buttons;
  for (const Move& move : moves) {
    auto* button = new VarnoTextButton(
        QString::fromUtf8(move.text),
        {.onPressed = [controller, target = move.target] { controller->goToPageWithRow(target()); },
         .type = ButtonType::normal,
         .outlined = true,
         .width = 32,
         .height = 28,
         .radius = 4});
    button->setObjectName(QString::fromUtf8(move.name));
    layout->addWidget(button);
    buttons << button;
  }
  const auto refresh = [controller, range, buttons, lastRow] {
    // The controller's numbers are read only once it is attached; until then the label and the
    // buttons stay as they were made.
    if (!controller->isAttached()) return;
    const int first = controller->currentRowIndex();
    const int total = controller->rowCount();
    // A last page that is not full ends at the total: 25 rows seen from row 20 read "21-25 / 25".
    // An empty table reads "0-0 / 0", which is why the first number is not simply first + 1.
    const int shownEnd = std::min(total, first + controller->rowsPerPage());
    range->setText(
        QStringLiteral("%1-%2 / %3").arg(total == 0 ? 0 : first + 1).arg(shownEnd).arg(total));
    buttons[0]->setDisabledState(first == 0);
    buttons[1]->setDisabledState(first == 0);
    // Compared with >= because the total can shrink below the current row after a reload with
    // narrower filters.
    buttons[2]->setDisabledState(first >= lastRow());
    buttons[3]->setDisabledState(first >= lastRow());
  };
  // The footer is the context object, so the connection ends with it and refresh does not touch a
  // deleted label or button.
  QObject::connect(controller, &PaginatorController::changed, footer, refresh);
  // Draws the first state now, without waiting for the controller's next change.
  refresh();
  return footer;
}

}  // namespace

LogEventsPage::LogEventsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LogEventsPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(12);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(10);
  bar->addWidget(account_widgets::text(QStringLiteral("事件类型"),
                                       {QColor::fromRgba(VarnoColors::textDark), 14, false}));
  _type = new QComboBox;
  _type->setObjectName(QStringLiteral("loginType"));
  // This entry carries no item data, unlike the two below, and that is how the handler tells "no
  // type filter" from a type.
  _type->addItem(QStringLiteral("全部"));
  _type->addItem(QStringLiteral("登录"), 1);
  _type->addItem(QStringLiteral("登出"), 2);
  _type->setFixedHeight(36);
  // activated is emitted for a choice by the user, not for setCurrentIndex, so reset() has to
  // clear the filter itself.
  connect(_type, &QComboBox::activated, this, [this](int index) {
    const QVariant value = _type->itemData(index);
    _filters.loginType = value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
  });
  bar->addWidget(_type);
  bar->addWidget(filterField(QStringLiteral("请输入IP地址"), QStringLiteral("ipAddr"),
                             &LogEventFilters::ipAddr));
  bar->addWidget(
      filterField(QStringLiteral("请输入Mac地址"), QStringLiteral("mac"), &LogEventFilters::mac));
  bar->addWidget(
      filterField(QStringLiteral("请输入操作系统"), QStringLiteral("os"), &LogEventFilters::os));

  auto* dateField = new TappableWidget;
  dateField->setObjectName(QStringLiteral("dates"));
  // A QWidget subclass needs this attribute for its style sheet background to be painted.
  dateField->setAttribute(Qt::WA_StyledBackground);
  dateField->setStyleSheet(QStringLiteral("background: #F4F3F8; border-radius: 6px;"));
  dateField->setFixedSize(240, 36);
  auto* dateRow = new QHBoxLayout(dateField);
  dateRow->setContentsMargins(12, 0, 8, 0);
  _dates = new QLabel;
  _dates->setObjectName(QStringLiteral("datesText"));
  _dates->setFont(varnoFont(14));
  dateRow->addWidget(_dates, 1);
  // Clears both ends of the range but loads nothing; the table keeps its rows until the next load.
  QLabel* clearDates = account_widgets::link(
      QStringLiteral("×"),
      [this] {
        _filters.startTime.reset();
        _filters.endTime.reset();
        redrawDates();
      },
      QStringLiteral("clearDates"));
  dateRow->addWidget(clearDates);
  connect(dateField, &TappableWidget::tapped, this, [this] { startDetached(chooseDates()); });
  bar->addWidget(dateField);

  auto* resetButton = new VarnoTextButton(
      QStringLiteral("重置"),
      {.onPressed = [this] { reset(); }, .type = ButtonType::normal, .width = 80, .height = 36});
  resetButton->setObjectName(QStringLiteral("reset"));
  auto* searchButton = new VarnoTextButton(
      QStringLiteral("搜索"), {.onPressed = [this] { search(); }, .width = 80, .height = 36});
  searchButton->setObjectName(QStringLiteral("search"));
  bar->addWidget(resetButton);
  bar->addWidget(searchButton);
  bar->addStretch();
  column->addLayout(bar);

  QList<PagedTableColumn> columns;
  for (const auto& [key, title] : logEventsFieldsMap) {
    columns.append(
        {.key = key,
         .header = title,
         .size = key == QStringLiteral("createTime") ? ColumnSize::large : ColumnSize::medium});
  }
  // The loader holds a QPointer and not this, as a load can still be running when the page is
  // deleted. It ignores the row count the table passes, since the table and the request both use
  // pageSize.
  QPointer<LogEventsPage> self(this);
  _table = new VarnoPagedTable(
      {.columns = columns,
       .loader = [self](int startIndex, int) { return _loadPage(self, startIndex); },
       .rowsPerPage = pageSize});
  column->addWidget(_table, 1);
  column->addWidget(pager(_table->controller()));
  redrawDates();
}

// Static, so that each use of the page goes through self, which is checked again after the wait.
// If the page is gone, the table is answered with an empty page.
QCoro::Task<PagedTablePage> LogEventsPage::_loadPage(QPointer<LogEventsPage> self, int startIndex) {
  if (self == nullptr) co_return PagedTablePage{};
  // Row 0 asks for page 1 and row 20 for page 20 / 10 + 1 = 3. This holds as long as the table's
  // page size and the one sent here are the same constant.
  auto refreshing = self->_source.refresh(pageSize, startIndex / pageSize + 1, self->_filters);
  co_await std::move(refreshing);
  if (self == nullptr) co_return PagedTablePage{};  // the page went while the request ran
  // Total and rows are both read after the wait, so they belong to the same state of _source.
  co_return PagedTablePage{self->_source.total(), self->_source.tableRows()};
}

// Makes a text field bound to one member of LogEventFilters. The pointer to member lets the same
// code serve the IP, Mac and system fields. The field is also put in _fields, through which
// reset() empties it.
NormalVarnoTextField* LogEventsPage::filterField(const QString& hint, const QString& name,
                                                 std::optional<QString> LogEventFilters::*filter) {
  VarnoTextFieldOptions options;
  options.hint = hint;
  options.width = 160;
  options.clearIcon = VarnoTextField::standardClearIcon;
  // An emptied field is stored as no filter, not as an empty string.
  options.onChanged = [this, filter](bool, const QString& text) {
    _filters.*filter = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  };
  auto* field = new NormalVarnoTextField(options);
  field->setObjectName(name);
  _fields << field;
  return field;
}

// With one date only, the other side of the separator stays blank, as in "2024-3-5 至 ".
QString LogEventsPage::dateText() const {
  if (!_filters.startTime && !_filters.endTime) return {};
  return _filters.startTime.value_or(QString()) + QStringLiteral(" 至 ") +
         _filters.endTime.value_or(QString());
}

// Must be called after each change of startTime or endTime, since the label does not follow
// _filters by itself. Without dates it shows the prompt in a paler grey.
void LogEventsPage::redrawDates() {
  const QString shown = dateText();
  _dates->setText(shown.isEmpty() ? QStringLiteral("请选择操作开始时间") : shown);
  _dates->setStyleSheet(shown.isEmpty() ? QStringLiteral("color: #999999;")
                                        : QStringLiteral("color: #333333;"));
}

QCoro::Task<void> LogEventsPage::chooseDates() {
  QPointer<LogEventsPage> self(this);
  auto picking = VarnoDateRangePicker::show(dayOf(_filters.startTime), dayOf(_filters.endTime));
  const std::optional<QList<QDate>> days = co_await std::move(picking);
  // Closing the picker without a choice gives no list and leaves the dates as they were. A list
  // does replace both: one day sets the start and clears the end, an empty list clears both.
  if (self == nullptr || !days) co_return;
  _filters.startTime =
      days->size() > 0 ? std::optional<QString>(dayText(days->at(0))) : std::nullopt;
  _filters.endTime = days->size() > 1 ? std::optional<QString>(dayText(days->at(1))) : std::nullopt;
  redrawDates();
}

// Makes the table load again from its first page, so that a narrower search does not stay on a
// page beyond its results. At row 0 there is no page to change to, so the reload is asked for
// outright.
void LogEventsPage::toFirstPage() {
  if (_table->currentRowIndex() == 0) {
    _table->reload();
  } else {
    _table->goToPageWithRow(0);
  }
}

void LogEventsPage::search() { toFirstPage(); }

void LogEventsPage::reset() {
  // The filters are emptied before anything else because redrawDates reads them and toFirstPage
  // starts a load with them. The widgets are then brought into line with the empty filters.
  _filters = {};
  _type->setCurrentIndex(0);
  for (NormalVarnoTextField* field : _fields) field->updateText(QString());
  redrawDates();
  toFirstPage();
}
