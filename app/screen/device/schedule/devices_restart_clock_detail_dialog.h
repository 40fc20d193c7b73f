#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/widgets/paged_table/paged_table_types.h"

class PaginatorController;
class VarnoPagedTable;

// The phones of one scheduled restart task, one server page per fetch; a sortable header sorts
// the page on show without a request.
class DevicesRestartClockDetailDataSource : public QObject {
  Q_OBJECT

 public:
  explicit DevicesRestartClockDetailDataSource(QString taskId, QObject* parent = nullptr);

  void attach(VarnoPagedTable* table) { _table = table; }
  QCoro::Task<PagedTablePage> getRows(int start, int count);
  // Chooses or flips the sort column (none drops the sort) and has the table fetch again.
  void refresh(std::optional<QString> key);
  // The table moved to another page or size: the page arrives in the server's order.
  void dropSort();

  const std::optional<QString>& sortKey() const { return _sortKey; }
  bool ascending() const { return _ascending; }

 private:
  PagedTablePage page() const;

  QString _taskId;
  std::vector<Json> _rows;
  int _total = 0;
  std::optional<QString> _sortKey;
  bool _ascending = true;
  bool _pendingSort = false;
  QPointer<VarnoPagedTable> _table;
};

// "重启云手机列表": the phones of a task in a paged table with the pager and the scroll buttons.
class DevicesRestartClockDetailDialog : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesRestartClockDetailDialog(QString taskId, QWidget* parent = nullptr);

  VarnoPagedTable* table() const { return _table; }
  DevicesRestartClockDetailDataSource* dataSource() const { return _source; }

  static const QString tag;

 private:
  PaginatorController* _controller;
  DevicesRestartClockDetailDataSource* _source;
  VarnoPagedTable* _table;
};
