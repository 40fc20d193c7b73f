#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "commons/widgets/paged_table/paged_table_types.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "screen/device/records/record_page_source.h"

// The rows of the authorisation records, fetched one server page at a time: in force (record
// type 1) or past (-1), granted by this account (direction 0, "已授权") or to it (1, "被授权"),
// filtered by a keyword. Owned by the authorisation window; the page on show attaches its
// table, which the source reloads and whose selection it clears.
class DevicesAuthRecordsDataSource : public QObject {
  Q_OBJECT

 public:
  explicit DevicesAuthRecordsDataSource(int recordType, QObject* parent = nullptr);

  struct Refresh {
    std::optional<int> recordType = std::nullopt;
    std::optional<int> authType = std::nullopt;
    std::optional<QString> filterKey = std::nullopt;
    std::optional<QString> sortColumn = std::nullopt;
    bool force = false;
  };
  // Applies the changes and reloads the table when something calls for it; a refresh that
  // names no sort column drops the sort.
  void refresh(Refresh changes);
  // The rows from `startIndex`: the rows in hand reordered after a header click, else one page
  // fetched from the server. Throws the failure of a fetch.
  QCoro::Task<RecordsPageData> getRows(int startIndex, int count);
  // Drops the sort without reloading (the table is already loading another page).
  void dropSort() { _sort.clear(); }

  void attach(VarnoPagedTable* table);
  VarnoPagedTable* table() const { return _table; }

  int recordType() const { return _recordType; }
  int authType() const { return _authType; }
  const QString& filterKey() const { return _filterKey; }
  const RecordSort& sort() const { return _sort; }
  int total() const { return _total; }
  const std::vector<RecordRow>& data() const { return _data; }

  // The local clock the remaining durations are measured from (tests fix it).
  void setClock(std::function<QDateTime()> now) { _now = std::move(now); }

  // The columns of a record type and direction, in display order.
  static QList<PagedTableColumn> columns(int recordType, int authType);
  // The two directions: "已授权", "被授权".
  static const QStringList directionLabels;

 signals:
  // After every refresh.
  void changed();

 private:
  RecordRow toRow(const Json& record, int authType) const;

  int _recordType;
  int _authType = 0;
  QString _filterKey;
  bool _firstPage = true;
  RecordSort _sort;
  std::uint64_t _loads = 0;  // the latest load's number: an overtaken answer is not kept
  int _total = 0;
  std::vector<RecordRow> _data;
  QPointer<VarnoPagedTable> _table;
  std::function<QDateTime()> _now = [] { return QDateTime::currentDateTime(); };
};
