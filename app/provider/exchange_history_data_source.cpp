/*
 * Feeds a table with pages of redemption records and sorts the held page locally. The refresh
 * method only records the wanted order and emits rowsRequested; the listener then calls getRows,
 * which either sorts the held records or fetches a page. The loading flag makes refresh a no-op in
 * between, so each way out of getRows has to reset it while the object lives.
 */
#include "provider/exchange_history_data_source.h"

#include "commons/network/app_exception.h"
#include "commons/network/request/utils/payment_module.h"

namespace {

// The natural order of two JSON values: numbers by value, texts by character, booleans false
// first; values of different kinds by kind.
int compareValues(const Json& a, const Json& b) {
  // Both numbers are compared as doubles, so an integer 2 and a 2.0 count as equal.
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

}  // namespace

ExchangeHistoryDataSource::ExchangeHistoryDataSource(QObject* parent) : QObject(parent) {}

// A getRows call suspended in its request holds its own copy of this flag and learns from it that
// the members are gone.
ExchangeHistoryDataSource::~ExchangeHistoryDataSource() { *_alive = false; }

void ExchangeHistoryDataSource::refresh(bool force, std::optional<QString> sortColumn) {
  if (_loading) return;
  if (sortColumn == _sortColumn) {
    if (sortColumn) {
      _sortAscending = !_sortAscending.value_or(false);
      _sortPending = true;
      emit rowsRequested();
    } else if (force) {
      emit rowsRequested();
    }
    return;
  }
  _sortColumn = std::move(sortColumn);
  if (_sortColumn) {
    _sortAscending = true;
    _sortPending = true;
  } else {
    _sortAscending = std::nullopt;
  }
  emit rowsRequested();
}

QCoro::Task<ExchangeHistoryRows> ExchangeHistoryDataSource::getRows(int startIndex, int count) {
  const std::shared_ptr<bool> alive = _alive;
  _loading = true;
  // Both are tested because dropping the column leaves an unserved sort request pending; without a
  // column the page is fetched.
  if (!_sortPending || !_sortColumn) {
    const int pageSize = count > 0 ? count : 10;
    // Start 40 with count 20 gives 40 / 20 + 1 = page 3; a negative start gives page 1.
    const int pageNum = std::max(0, startIndex) / pageSize + 1;
    ApiResponse<BaseResponse> response;
    try {
      auto request = payment_module::getExchangedRecord(pageNum, pageSize);
      response = co_await std::move(request);
    } catch (...) {
      if (*alive) _loading = false;
      throw;
    }
    if (!*alive) throw AppException(std::nullopt, std::nullopt);
    if (!response.data) {
      _loading = false;
      if (response.message) response.message->raise();
      throw AppException(std::nullopt, std::nullopt);
    }
    if (!response.data->isSuccess()) {
      _loading = false;
      throw AppException(response.data->intCode(), response.data->msg);
    }
    _total = int(response.data->total.value_or(0));
    _data.clear();
    if (response.data->data.is_array()) {
      for (const Json& record : response.data->data) _data.push_back(record);
    }
  } else {
    sortHeld();
  }
  _sortPending = false;
  _loading = false;
  co_return ExchangeHistoryRows{_total, _data};
}

void ExchangeHistoryDataSource::sortHeld() {
  const std::string key = _sortColumn->toStdString();
  const bool ascending = _sortAscending.value_or(true);
  // Records without the key compare as equal to every other, which is no strict order, so a
  // plain stable insertion sort (pages hold at most 200 records) keeps the rest in place.
  const auto before = [&](const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object() || !a.contains(key) || !b.contains(key)) return false;
    const int order = compareValues(a[key], b[key]);
    return ascending ? order < 0 : order > 0;
  };
  for (std::size_t i = 1; i < _data.size(); ++i) {
    // Only a strictly smaller neighbour is passed, so equal records keep their order: 3, 1, 2
    // ascending becomes 1, 3, 2 and then 1, 2, 3.
    for (std::size_t j = i; j > 0 && before(_data[j], _data[j - 1]); --j) {
      std::swap(_data[j], _data[j - 1]);
    }
  }
}
