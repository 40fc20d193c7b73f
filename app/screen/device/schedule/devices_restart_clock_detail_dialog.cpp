/*
 * Shows the phones of one restart task with paging by the server and sorting on the client. The
 * table's loader calls getRows, which fetches a page, keeps its records in _rows and lets page()
 * turn them into cells. A header tap goes to refresh, which sets _pendingSort and reloads the
 * table; the getRows call that follows sees the flag and reorders the kept records instead of
 * sending a request. Changing the page or its size calls dropSort, so the next fetch shows the
 * server's order.
 */
#include "screen/device/schedule/devices_restart_clock_detail_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/plain_text.h"
#include "commons/widgets/varno_data_table_pager.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_scroller_button.h"
#include "screen/user/account/account_flow.h"

namespace {

// Strings come back without quotes, which dump() would add; numbers and booleans come back as
// their JSON text, so 12 gives "12". A missing key, a null or a row that is not an object gives an
// empty string.
QString textOf(const Json& row, const std::string& key) {
  if (!row.is_object() || !row.contains(key)) return {};
  const Json& value = row.at(key);
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

// Natural order of two values of the same kind; values of different kinds, or a missing one,
// count as equal.
int compare(const Json& a, const Json& b) {
  // Numbers compare by value, so 9 comes before 10.
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // Strings compare character by character and with regard to case, so "10" comes before "9" and
  // "B" before "a".
  if (a.is_string() && b.is_string()) {
    return QString::fromStdString(a.get<std::string>())
        .compare(QString::fromStdString(b.get<std::string>()));
  }
  return 0;
}

// The keys upName and upCode are also the JSON fields that the sort looks up, so renaming one here
// would leave its column unsorted. "sequence" has no such field: page() counts it.
QList<PagedTableColumn> devicesTransferDetailColumns() {
  return {
      {QStringLiteral("sequence"), QStringLiteral("序号"), ColumnSize::medium, 100},
      {QStringLiteral("upName"), QStringLiteral("云手机名称"), ColumnSize::medium, std::nullopt,
       Qt::AlignLeft | Qt::AlignVCenter, true},
      {QStringLiteral("upCode"), QStringLiteral("云手机ID"), ColumnSize::medium, std::nullopt,
       Qt::AlignCenter, true},
  };
}

}  // namespace

const QString DevicesRestartClockDetailDialog::tag =
    QStringLiteral("devicesRestartClockDetailDialog");

DevicesRestartClockDetailDataSource::DevicesRestartClockDetailDataSource(QString taskId,
                                                                         QObject* parent)
    : QObject(parent), _taskId(std::move(taskId)) {}

// Takes one of two paths. With a sort pending it reorders the kept rows and ignores start and
// count; otherwise it asks the server for the page and replaces the rows.
QCoro::Task<PagedTablePage> DevicesRestartClockDetailDataSource::getRows(int start, int count) {
  if (_pendingSort) {
    // One call uses up the flag, so the next call without a new header tap goes to the server
    // again.
    _pendingSort = false;
    if (_sortKey) {
      // A stable insertion sort: a page holds at most 200 rows, and rows that compare equal
      // keep their order.
      const std::string key = _sortKey->toStdString();
      const bool ascending = _ascending;
      // Tells whether a must stand before b. A row without the key is never moved ahead of another
      // and none is moved ahead of it. Descending order tests for greater instead of reversing the
      // result, so equal rows keep their order both ways.
      const auto before = [&](const Json& a, const Json& b) {
        if (!a.contains(key) || !b.contains(key)) return false;
        const int order = compare(a.at(key), b.at(key));
        return ascending ? order < 0 : order > 0;
      };
      // Ascending keys 3, 1, 2 become 1, 3, 2 after the first pass and 1, 2, 3 after the second.
      // Since values of different kinds count as equal, the comparison is not a strict weak
      // ordering, which std::stable_sort requires; these loops stay within bounds without it.
      for (std::size_t i = 1; i < _rows.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(_rows[j], _rows[j - 1]); --j) {
          std::swap(_rows[j], _rows[j - 1]);
        }
      }
    }
    co_return page();
  }
  const QPointer<DevicesRestartClockDetailDataSource> alive(this);
  // The server counts pages from 1 while start is a row offset: start 40 with count 20 gives page
  // 3. The test on count avoids a division by zero.
  const std::int64_t pageNum = count > 0 ? start / count + 1 : 1;
  auto request = device_module::getDeviceRestartDetail(_taskId, pageNum, count);
  const ApiResponse<BaseResponse> response = co_await std::move(request);
  const BaseResponse envelope = account_flow::requireEnvelope(response);
  // The dialog may have been closed during the request, taking this source with it, so no member
  // may be touched before this check.
  if (!alive) co_return PagedTablePage{};
  _total = int(envelope.total.value_or(0));
  // The old rows go only after the answer has arrived, so a request that throws leaves them in
  // place.
  _rows.clear();
  if (envelope.data.is_array()) {
    for (const Json& row : envelope.data) {
      // Only objects are kept, because the sort calls contains and at on each row with a string
      // key.
      if (row.is_object()) _rows.push_back(row);
    }
  }
  co_return page();
}

// Numbers the rows from 1 within the page in their present order, so the numbers still run
// downwards after a sort.
PagedTablePage DevicesRestartClockDetailDataSource::page() const {
  PagedTablePage result;
  result.total = _total;
  int position = 0;
  for (const Json& row : _rows) {
    const QString name = textOf(row, "upName");
    const QString icon = textOf(row, "upIcon").trimmed();
    PagedTableCell nameCell{name, Qt::AlignLeft | Qt::AlignVCenter};
    if (!icon.isEmpty()) {
      // Name and icon are captured by value because the builder can run after this loop's
      // variables are gone. Rows without an icon address keep the plain text cell.
      nameCell.widget = [name, icon] {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->setSpacing(4);
        auto* picture = new NetworkImage(QString(), QSize(20, 20));
        picture->setObjectName(QStringLiteral("upIcon"));
        picture->setUrl(icon);
        layout->addWidget(picture);
        layout->addWidget(plain_text::label(name), 1);
        return box;
      };
    }
    result.rows << PagedTableRow{textOf(row, "id"),
                                 {PagedTableCell{QString::number(++position)}, nameCell,
                                  PagedTableCell{textOf(row, "upCode")}},
                                 false};
  }
  return result;
}

// The first tap on a column sorts ascending, the second descending, the third ascending again;
// another column starts ascending. An empty key while a sort is active leaves no sort pending, so
// the reload fetches the page in the server's order.
void DevicesRestartClockDetailDataSource::refresh(std::optional<QString> key) {
  if (key == _sortKey) {
    if (!key) return;
    _ascending = !_ascending;
    _pendingSort = true;
  } else {
    _sortKey = key;
    _ascending = true;
    _pendingSort = key.has_value();
  }
  if (!_table) return;
  // The header's icons are looked up from the sort state, so the header needs a repaint when that
  // state changes.
  _table->view()->horizontalHeader()->viewport()->update();
  _table->reload();
}

// Does not reload, as the table moves to the new page itself. Clearing _pendingSort matters: if it
// stayed set, the next getRows would return the old page's rows, sorted, in place of the new page.
void DevicesRestartClockDetailDataSource::dropSort() {
  _sortKey.reset();
  _ascending = true;
  _pendingSort = false;
  if (_table) _table->view()->horizontalHeader()->viewport()->update();
}

DevicesRestartClockDetailDialog::DevicesRestartClockDetailDialog(QString taskId, QWidget* parent)
    : QWidget(parent),
      _controller(new PaginatorController(this)),
      _source(new DevicesRestartClockDetailDataSource(std::move(taskId), this)) {
  VarnoPagedTableOptions options;
  options.columns = devicesTransferDetailColumns();
  options.controller = _controller;
  const QPointer<DevicesRestartClockDetailDataSource> source(_source);
  options.loader = [source](int start, int count) -> QCoro::Task<PagedTablePage> {
    if (!source) co_return PagedTablePage{};
    auto rows = source->getRows(start, count);
    co_return co_await std::move(rows);
  };
  options.headerIcon = [source](const QString& key) -> std::optional<QString> {
    if (key == QStringLiteral("sequence") || !source) return std::nullopt;
    // An empty sort key differs from every column key, so without a sort each sortable column gets
    // the neutral icon.
    if (source->sortKey() != key) return QStringLiteral("assets/svg/auth_sort_init.svg");
    return source->ascending() ? QStringLiteral("assets/svg/auth_sort_asc.svg")
                               : QStringLiteral("assets/svg/auth_sort_desc.svg");
  };
  _table = new VarnoPagedTable(options);
  _source->attach(_table);
  connect(_table, &VarnoPagedTable::headerTapped, this,
          [this](const QString& key) { _source->refresh(key); });
  // Both signals have to drop the sort, since each of them means that other rows will be fetched.
  connect(_table, &VarnoPagedTable::pageChanged, this, [this] { _source->dropSort(); });
  connect(_table, &VarnoPagedTable::rowsPerPageChanged, this, [this] { _source->dropSort(); });

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 8);
  column->addWidget(_table, 1);
  auto* scrollers = new QHBoxLayout;
  scrollers->addStretch();
  scrollers->addWidget(new VarnoScrollerButton(_table->view()->verticalScrollBar(),
                                               QStringLiteral("↑↑ 回到顶部 ↑↑")));
  scrollers->addWidget(new VarnoScrollerButton(_table->view()->horizontalScrollBar(),
                                               QStringLiteral("←← 回到左部 ←←")));
  column->addLayout(scrollers);
  auto* pager = new VarnoDataTablePager(_controller, {10, 20, 50, 100, 200}, nullptr,
                                        QStringLiteral("restartDetail"));
  pager->setFixedHeight(64);
  column->addWidget(pager);

  VarnoDialogBoxOptions boxOptions;
  boxOptions.title = QStringLiteral("重启云手机列表");
  boxOptions.onClose = [] { account_flow::dismiss(tag, false); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(800, 640, body, boxOptions));
}
