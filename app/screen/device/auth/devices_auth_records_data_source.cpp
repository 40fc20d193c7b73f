/*
 * Holds the state a records query depends on and decides when the table has to load again.
 * refresh() folds changes into that state, emits changed, and then moves the attached table to its
 * first row or reloads it. The table's loads arrive at getRows(), which either reorders the rows
 * in hand or fetches a page and has toRow() add the durations. Loads are numbered, so an answer
 * overtaken by a later load is discarded.
 */
#include "screen/device/auth/devices_auth_records_data_source.h"

#include "commons/network/app_exception.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/widgets/paged_table/varno_paged_table.h"

namespace {

PagedTableColumn column(const char* key, const char* header, bool sortable = true) {
  PagedTableColumn made;
  made.key = QString::fromLatin1(key);
  made.header = QString::fromUtf8(header);
  made.sortable = sortable;
  return made;
}

// A text field of the record that a duration is measured from; its absence fails the load.
QString requiredTime(const RecordRow& row, const QString& key) {
  const std::optional<QString> value = record_rows::textOf(row, key);
  if (!value) throw AppException(std::nullopt, QStringLiteral("记录缺少") + key);
  return *value;
}

}  // namespace

const QStringList DevicesAuthRecordsDataSource::directionLabels{QStringLiteral("已授权"),
                                                                QStringLiteral("被授权")};

DevicesAuthRecordsDataSource::DevicesAuthRecordsDataSource(int recordType, QObject* parent)
    : QObject(parent), _recordType(recordType) {}

QList<PagedTableColumn> DevicesAuthRecordsDataSource::columns(int recordType, int authType) {
  const bool granted = authType == 0;
  QList<PagedTableColumn> list{column("productName", "名称"), column("productType", "型号")};
  if (granted) {
    list << column("authedMobile", "被授权者账号") << column("authedId", "被授权者ID");
  } else {
    list << column("authMobile", "授权者账号") << column("authId", "授权者ID");
  }
  if (recordType == 1) {
    list << column("authDuration", granted ? "授权时长" : "被授权时长")
         << column("authEndDuration", granted ? "授权剩余时长" : "被授权剩余时长");
    // The phone's own remaining time appears for the granting side alone, matching toRow(), which
    // computes it just for direction 0.
    if (granted) list << column("endDuration", "云手机剩余时长");
    list << column("createTime", "授权开始时间") << column("operation", "操作", false);
  } else {
    list << column("createTime", "开始时间") << column("repayTime", "结束时间")
         << column("status", "状态");
  }
  return list;
}

void DevicesAuthRecordsDataSource::attach(VarnoPagedTable* table) { _table = table; }

void DevicesAuthRecordsDataSource::refresh(Refresh changes) {
  bool reload = changes.force;
  bool clearSelection = false;
  if (changes.recordType && *changes.recordType != _recordType) {
    _recordType = *changes.recordType;
    clearSelection = _firstPage = reload = true;
  }
  if (changes.authType && *changes.authType != _authType) {
    _authType = *changes.authType;
    clearSelection = _firstPage = reload = true;
  }
  // A new keyword goes back to the first page but keeps the ticks, unlike a change of type or
  // direction.
  if (changes.filterKey && *changes.filterKey != _filterKey) {
    _filterKey = *changes.filterKey;
    _firstPage = reload = true;
  }
  const bool sorted = _sort.apply(changes.sortColumn);
  // Emitted before the table is used: the page may answer by rebuilding and attaching a new table,
  // and the steps below must act on that one.
  emit changed();
  if (!sorted && !reload) return;
  if (!_table) return;
  if (clearSelection) _table->clearSelection();
  // A table standing at row 40 is sent back to row 0; one already there is reloaded in place.
  if (_firstPage && _table->currentRowIndex() != 0) {
    _table->goToPageWithRow(0);
  } else {
    _table->reload();
  }
}

QCoro::Task<RecordsPageData> DevicesAuthRecordsDataSource::getRows(int startIndex, int count) {
  // A reorder takes a number too, so a fetch still under way counts as overtaken and cannot
  // replace the reordered rows.
  const std::uint64_t load = ++_loads;
  if (_sort.sortOnly && _sort.column) {
    record_rows::sortRows(_data, *_sort.column, _sort.direction);
  } else {
    // Pages count from 1: row 40 with 20 per page gives 40 / 20 + 1 = 3. The max() avoids a
    // division by zero, and a pending first-page request overrides the table's position.
    const std::int64_t pageNum = _firstPage ? 1 : startIndex / std::max(count, 1) + 1;
    const int recordType = _recordType;
    const int authType = _authType;
    // Directions 0 and 1 are sent as 1 and 2.
    auto fetch =
        device_module::deviceAuthRecord(authType + 1, _filterKey, pageNum, count, recordType);
    QPointer<DevicesAuthRecordsDataSource> self(this);
    const ApiResponse<DeviceAuthRecordResponse> response = co_await std::move(fetch);
    if (!self) co_return RecordsPageData{};  // the window went meanwhile
    // A newer load overtook this one (its table drops the answer): the rows in hand stay, and
    // a later header sort reorders those, not this answer's.
    if (load != _loads) co_return RecordsPageData{};
    // Without data the load has to fail: the response's own message is raised if there is one,
    // else a bare exception is thrown.
    if (!response.data) {
      if (response.message) response.message->raise();
      throw AppException(std::nullopt, std::nullopt);
    }
    const DeviceAuthRecordResponse& page = *response.data;
    // An absent code also differs from 200 and fails the load, without a number.
    if (page.code != 200) {
      throw AppException(page.code ? std::optional<int>(int(*page.code)) : std::nullopt, page.msg);
    }
    // The rows are read with the request's direction, whatever changed meanwhile.
    std::vector<RecordRow> rows;
    for (const AuthRecordData& record : page.data.value_or(std::vector<AuthRecordData>{})) {
      rows.push_back(toRow(record.toJson(), authType));
    }
    _total = int(page.total.value_or(0));
    _data = std::move(rows);
  }
  // Reached after success alone. A failed fetch leaves the flags as they were, so a retry after a
  // new keyword still asks for page 1.
  _sort.sortOnly = false;
  _firstPage = false;
  co_return RecordsPageData{_total, _data};
}

RecordRow DevicesAuthRecordsDataSource::toRow(const Json& record, int authType) const {
  RecordRow row = record_rows::fromJson(record);
  // One reading of the clock serves both remaining times, so they are measured from the same
  // moment.
  const QDateTime now = _now();
  const QString createTime = requiredTime(row, QStringLiteral("createTime"));
  const QString endTime = requiredTime(row, QStringLiteral("endTime"));
  row[QStringLiteral("authDuration")] =
      methods::getDuration(createTime, endTime, {.adjustToBaseTime = true, .fromNow = false});
  row[QStringLiteral("authEndDuration")] =
      methods::getDuration(QString(), endTime, {.adjustToBaseTime = false, .fromNow = true}, now);
  const std::optional<QString> authEndTime =
      record_rows::textOf(row, QStringLiteral("authEndTime"));
  if (authType == 0 && authEndTime) {
    row[QStringLiteral("endDuration")] = methods::getDuration(
        QString(), *authEndTime, {.adjustToBaseTime = false, .fromNow = true}, now);
  } else {
    // Empty text instead of a zero duration, so an unknown time does not read as an expired one.
    row[QStringLiteral("endDuration")] = QString();
  }
  return row;
}
