#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "screen/user/log_events_data_source.h"

class NormalVarnoTextField;
class QComboBox;
class QLabel;
class VarnoPagedTable;

// The page of the user centre's tab "登录事件": the account's login and logout events in a
// table of ten rows a page, under a filter bar (event type, IP address, Mac address, operating
// system, date range). Filters take effect with "搜索", "重置" or a page change.
class LogEventsPage : public QWidget {
  Q_OBJECT

 public:
  explicit LogEventsPage(QWidget* parent = nullptr);

  const LogEventFilters& filters() const { return _filters; }
  LogEventsDataSource& dataSource() { return _source; }
  VarnoPagedTable* table() const { return _table; }
  // The date field's text: "start 至 end", empty with neither date.
  QString dateText() const;

  void search();
  void reset();
  // Opens the date-range picker and takes its choice.
  QCoro::Task<void> chooseDates();

  static constexpr int pageSize = 10;

 private:
  // One page of the table: page number = startIndex / 10 + 1, with the filters of now.
  static QCoro::Task<PagedTablePage> _loadPage(QPointer<LogEventsPage> self, int startIndex);
  NormalVarnoTextField* filterField(const QString& hint, const QString& name,
                                    std::optional<QString> LogEventFilters::*filter);
  void toFirstPage();
  void redrawDates();

  LogEventFilters _filters;
  LogEventsDataSource _source;
  VarnoPagedTable* _table = nullptr;
  QComboBox* _type = nullptr;
  QList<NormalVarnoTextField*> _fields;
  QLabel* _dates = nullptr;
};
