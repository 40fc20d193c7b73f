/*
 * Answers a table's page requests either by fetching from the server or by sorting the rows it
 * already holds. refresh updates the sort and reloads the table; the sortOnly flag set on the way
 * tells the following getRows to reorder instead of fetching.
 */
#include "screen/device/records/record_page_source.h"

#include <algorithm>

#include "commons/widgets/paged_table/varno_paged_table.h"

RecordPageSource::RecordPageSource(Fetch fetch, QObject* parent)
    : QObject(parent), _fetch(std::move(fetch)) {}

void RecordPageSource::refresh(std::optional<QString> sortColumn, bool force) {
  const bool sorted = _sort.apply(sortColumn);
  if ((sorted || force) && _table) _table->reload();
}

QCoro::Task<RecordsPageData> RecordPageSource::getRows(int startIndex, int count) {
  // Reorders are counted too, so a sort also overtakes a fetch still under way.
  const std::uint64_t load = ++_loads;
  if (_sort.sortOnly && _sort.column) {
    record_rows::sortRows(_data, *_sort.column, _sort.direction);
  } else {
    // Server pages count from 1: with 20 rows per page, startIndex 40 gives 40 / 20 + 1 = page 3.
    // The lower bound of 1 keeps a count of 0 from dividing by zero.
    const std::int64_t size = std::max(count, 1);
    auto fetching = _fetch(startIndex / size + 1, size);
    QPointer<RecordPageSource> self(this);
    RecordsPageData page = co_await std::move(fetching);
    if (!self) co_return RecordsPageData{};  // the owner went meanwhile
    // A newer load overtook this one (its table drops the answer): the rows in hand stay.
    if (load != _loads) co_return page;
    _total = page.total;
    _data = std::move(page.rows);
  }
  // The reorder request is used up here, so the next load fetches again.
  _sort.sortOnly = false;
  co_return RecordsPageData{_total, _data};
}
