#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/widgets/paged_table/paged_table_types.h"

// The columns of the login-event table, in order: event key and column title.
inline const std::vector<std::pair<QString, QString>> logEventsFieldsMap{
    {QStringLiteral("loginType"), QStringLiteral("事件类型")},
    {QStringLiteral("ipAddr"), QStringLiteral("IP地址")},
    {QStringLiteral("mac"), QStringLiteral("Mac地址")},
    {QStringLiteral("os"), QStringLiteral("操作系统")},
    {QStringLiteral("createTime"), QStringLiteral("操作时间")},
};

// The filters of the login-event list; none (or an empty text) means unset.
struct LogEventFilters {
  std::optional<int> loginType;  // 1 login, 2 logout
  std::optional<QString> ipAddr;
  std::optional<QString> mac;
  std::optional<QString> os;
  std::optional<QString> startTime;  // "2024-3-5"
  std::optional<QString> endTime;
};

// Fetches one page of the account's login events and turns them into table rows.
class LogEventsDataSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  int total() const { return _total; }
  const Json& rows() const { return _rows; }

  // Requests page `pageNum` (from 1) with the filters. A refusal shows "获取登录数据失败" and
  // still takes the reply's total and rows; a request without any reply throws.
  QCoro::Task<void> refresh(int pageSize, int pageNum, LogEventFilters filters);

  // The table row of one event, its cells in column order.
  static PagedTableRow toRow(const Json& event);
  QList<PagedTableRow> tableRows() const;

 signals:
  void changed();

 private:
  int _total = 0;
  Json _rows = Json::array();
};
