#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "commons/widgets/paged_table/varno_paged_table.h"
#include "screen/device/records/record_rows.h"

// One page of record rows with the total of every page.
struct RecordsPageData {
  int total = 0;
  std::vector<RecordRow> rows;
};

// Rows fetched one server page at a time (page number = first row ÷ rows per page + 1), with
// the header sort that reorders the rows in hand. The page on show attaches its table, which
// the source reloads.
class RecordPageSource : public QObject {
  Q_OBJECT

 public:
  // Fetches page `pageNum` of `pageSize` rows; throws on failure.
  using Fetch =
      std::function<QCoro::Task<RecordsPageData>(std::int64_t pageNum, std::int64_t pageSize)>;

  explicit RecordPageSource(Fetch fetch, QObject* parent = nullptr);

  // Stores the sort column (see RecordSort::apply) and reloads the table when the sort changed
  // or `force` is set.
  void refresh(std::optional<QString> sortColumn = std::nullopt, bool force = false);
  QCoro::Task<RecordsPageData> getRows(int startIndex, int count);
  void dropSort() { _sort.clear(); }

  void attach(VarnoPagedTable* table) { _table = table; }
  VarnoPagedTable* table() const { return _table; }
  const RecordSort& sort() const { return _sort; }
  int total() const { return _total; }
  const std::vector<RecordRow>& data() const { return _data; }

 private:
  Fetch _fetch;
  RecordSort _sort;
  std::uint64_t _loads = 0;  // the latest load's number: an overtaken answer is not kept
  int _total = 0;
  std::vector<RecordRow> _data;
  QPointer<VarnoPagedTable> _table;
};
