/*
 * Shows the redemption records of the data source held by DeviceExchangeNotifier in a paged table
 * with sortable headers, a pager and two scroll buttons. The table asks options.loader for a range
 * of rows; loadRows awaits the source and turns each JSON record into cells through
 * exchangeHistoryCells. Control runs back through signals: changes of page, page size or sort
 * column refresh the source, and the source's rowsRequested makes the table reload. The widget
 * only refers to the source and does not own it, so the callbacks given to the table hold it by
 * QPointer.
 */
#include "screen/purchase/page/exchange/exchange_history.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "commons/methods.h"
#include "commons/widgets/paged_table/paginator_controller.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_data_table_pager.h"
#include "commons/widgets/varno_scroller_button.h"
#include "commons/widgets/varno_style.h"
#include "provider/device_exchange.h"
#include "provider/exchange_history_data_source.h"
#include "provider/provider_container.h"

namespace {

// The pill of an exchange type: 新购, 续费 or 未知.
class ExchangeTypePill : public QWidget {
 public:
  ExchangeTypePill(const QString& text, QColor textColor, QColor background)
      : _text(text), _textColor(textColor), _background(background) {
    // The height of 22 goes with the corner radius of 11 in paintEvent: half the height makes the
    // ends half circles, so the two numbers have to change together.
    setFixedSize(44, 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_background);
    painter.drawRoundedRect(QRectF(rect()), 11, 11);
    painter.setFont(varnoFont(12));
    painter.setPen(_textColor);
    painter.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  QString _text;
  QColor _textColor;
  QColor _background;
};

// A string is taken without its JSON quotes; other non-empty values go through dump(), so the
// number 12 reads as "12".
QString textOf(const Json& value) {
  if (methods::isEmpty(value)) return QString();
  return value.is_string() ? QString::fromStdString(value.get<std::string>())
                           : QString::fromStdString(value.dump());
}

// A redemption time in local time; a text that is not a date-time is shown as received.
QString exchangeTimeText(const QString& text) {
  QString iso = text;
  // The ISO form has a T between date and time, so "2024-05-01 08:30:00" becomes
  // "2024-05-01T08:30:00" before parsing. The size test keeps the read of index 10 inside the
  // text.
  if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
  QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(iso, Qt::ISODate);
  if (!time.isValid()) return text;
  // A text with a zone, such as a trailing Z, is shifted to local time here; one without a zone
  // was already read as local time and keeps its clock time.
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Only the numbers 0 and 1 have a label of their own. A missing value, another number or a string
// such as "0" keeps the 未知 defaults with a transparent background.
PagedTableCell typeCell(const Json& value) {
  QString text = QStringLiteral("未知");
  QColor color(0xFF999999);
  QColor background(Qt::transparent);
  if (value.is_number() && value == 0) {
    text = QStringLiteral("新购");
    color = QColor(0xFF19B36B);
    background = QColor(0xFFE3F7EE);
  } else if (value.is_number() && value == 1) {
    text = QStringLiteral("续费");
    color = QColor(0xFFFF8A00);
    background = QColor(0xFFFFF1E0);
  }
  PagedTableCell cell;
  cell.text = text;
  // The cell carries a factory and not a widget, so it can be copied as a plain value. Each call
  // makes a new pill without a parent, which the caller has to own.
  cell.widget = [text, color, background] { return new ExchangeTypePill(text, color, background); };
  return cell;
}

// A source that is already gone gives an empty page. After the co_await only the loaded result and
// the arguments are used, not the source.
QCoro::Task<PagedTablePage> loadRows(QPointer<ExchangeHistoryDataSource> source, int startIndex,
                                     int count) {
  if (!source) co_return PagedTablePage{};
  auto rows = source->getRows(startIndex, count);
  const ExchangeHistoryRows loaded = co_await std::move(rows);
  PagedTablePage page;
  page.total = loaded.total;
  for (std::size_t i = 0; i < loaded.rows.size(); ++i) {
    // The first field numbers the row across pages: with startIndex 20 the first two rows get "20"
    // and "21".
    page.rows.append({QString::number(startIndex + int(i)), exchangeHistoryCells(loaded.rows[i])});
  }
  co_return page;
}

}  // namespace

// This one list drives both the table headers and the cells, so their order cannot drift apart.
// exchangeHistoryCells picks out three of the keys by name, so renaming a key here means changing
// it there too.
const std::vector<std::pair<QString, QString>>& exchangeHistoryColumns() {
  static const std::vector<std::pair<QString, QString>> columns{
      {QStringLiteral("exchangeCode"), QStringLiteral("兑换码")},
      {QStringLiteral("goodsName"), QStringLiteral("兑换设备套餐")},
      {QStringLiteral("codeNo"), QStringLiteral("兑换订单号")},
      {QStringLiteral("exchangeTime"), QStringLiteral("兑换时间")},
      {QStringLiteral("exchangeType"), QStringLiteral("兑换类型")},
  };
  return columns;
}

QList<PagedTableCell> exchangeHistoryCells(const Json& record) {
  QList<PagedTableCell> cells;
  for (const auto& [key, header] : exchangeHistoryColumns()) {
    const std::string name = key.toStdString();
    // contains() has to come first, because reading a missing key from a const JSON object is
    // undefined. A missing key, or a record that is not an object, gives a null value, and the row
    // still gets one cell per column.
    const Json value = record.is_object() && record.contains(name) ? record[name] : Json();
    if (key == QStringLiteral("exchangeType")) {
      cells.append(typeCell(value));
      continue;
    }
    PagedTableCell cell;
    cell.text = textOf(value);
    if (key == QStringLiteral("exchangeTime") && !cell.text.isEmpty()) {
      cell.text = exchangeTimeText(cell.text);
    }
    cell.bold = key == QStringLiteral("exchangeCode");
    cells.append(cell);
  }
  return cells;
}

const QList<int>& ExchangeHistory::rowsPerPageChoices() {
  // The first entry is the page size the table starts with. The pager offers the same list, so the
  // starting size is one of its choices.
  static const QList<int> choices{10, 20, 50, 100, 200};
  return choices;
}

ExchangeHistory::ExchangeHistory(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _source(container.read<DeviceExchangeNotifier>().historyDataSource()) {
  setObjectName(QStringLiteral("exchangeHistory"));
  setStyleSheet(QStringLiteral("#exchangeHistory { background: white; border-radius: 10px; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  auto* heading = new QLabel(QStringLiteral("已兑换记录"), this);
  heading->setFont(varnoFont(16, QFont::Bold));
  column->addWidget(heading);

  _paginator = new PaginatorController(this);
  VarnoPagedTableOptions options;
  for (const auto& [key, header] : exchangeHistoryColumns()) {
    options.columns.append({key, header, ColumnSize::medium, std::nullopt, Qt::AlignCenter, true});
  }
  const QPointer<ExchangeHistoryDataSource> source = &_source;
  options.loader = [source](int startIndex, int count) {
    return loadRows(source, startIndex, count);
  };
  options.rowsPerPage = rowsPerPageChoices().front();
  options.controller = _paginator;
  options.headerIcon = [source](const QString& key) -> std::optional<QString> {
    // Only the sorted column gets a direction icon, and an unset direction counts as descending.
    // The other columns get the neutral icon, as do all columns once the source is gone.
    if (source && source->sortColumn() == key) {
      return source->sortAscending().value_or(false)
                 ? QStringLiteral("assets/svg/auth_sort_asc.svg")
                 : QStringLiteral("assets/svg/auth_sort_desc.svg");
    }
    return QStringLiteral("assets/svg/auth_sort_init.svg");
  };
  _table = new VarnoPagedTable(std::move(options), this);
  column->addWidget(_table, 1);
  _pager = new VarnoDataTablePager(_paginator, rowsPerPageChoices(), nullptr, std::nullopt, this);
  column->addWidget(_pager);

  _toTop = new VarnoScrollerButton(_table->view()->verticalScrollBar(),
                                   QStringLiteral("↑↑ 回到顶部 ↑↑"), this);
  _toLeft = new VarnoScrollerButton(_table->view()->horizontalScrollBar(),
                                    QStringLiteral("←← 回到左部 ←←"), this);

  connect(&_source, &ExchangeHistoryDataSource::rowsRequested, _table, &VarnoPagedTable::reload);
  connect(_table, &VarnoPagedTable::headerTapped, this, [this](const QString& key) {
    _source.refresh(false, key);
    // The sort icons depend on the state of the source, so the header is repainted once the
    // refresh has been asked for.
    _table->view()->horizontalHeader()->viewport()->update();
  });
  connect(_table, &VarnoPagedTable::pageChanged, this, [this](int) { _source.refresh(false); });
  connect(_table, &VarnoPagedTable::rowsPerPageChanged, this, [this](int rowsPerPage) {
    _source.refresh(false);
    // The integer division tests whether the current row falls on the first page of the new size:
    // row 20 with 50 rows a page gives 0 and jumps to row 0, while row 100 gives 2 and stays.
    if (_table->currentRowIndex() / rowsPerPage == 0) _table->goToPageWithRow(0);
  });
}

ExchangeHistory::~ExchangeHistory() = default;

void ExchangeHistory::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The two scroll buttons are in no layout, so each resize has to place them again from the
  // table's new geometry.
  placeScrollButtons();
}

// Stacks both buttons in the lower right corner of the table, _toLeft above _toTop with a gap of
// 8. With area.bottom() at 500 and both buttons 30 high, _toTop starts at 500 - 30 - 12 = 458 and
// _toLeft at 500 - 30 - 30 - 20 = 420, ending at 450.
void ExchangeHistory::placeScrollButtons() {
  const QRect area = _table->geometry();
  const QSize top = _toTop->sizeHint();
  const QSize left = _toLeft->sizeHint();
  _toTop->setGeometry(area.right() - top.width() - 12, area.bottom() - top.height() - 12,
                      top.width(), top.height());
  _toLeft->setGeometry(area.right() - left.width() - 12,
                       area.bottom() - top.height() - left.height() - 20, left.width(),
                       left.height());
  _toTop->raise();
  _toLeft->raise();
}
