#pragma once

#include <QWidget>

class PaginatorController;
class RestartEventDataSource;
class VarnoPagedTable;
class VarnoTextButton;

// The list tab of the scheduled restart page: the tasks in a paged table with a check box per
// row, "批量删除" for the ticked ones, and the pager. Its data source loads the tasks when the
// tab is built.
class DeviceRestartClockingList : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceRestartClockingList(QWidget* parent = nullptr);

  RestartEventDataSource* dataSource() const { return _source; }
  VarnoPagedTable* table() const { return _table; }
  VarnoTextButton* batchDeleteButton() const { return _batchDelete; }
  int selectedRowCount() const { return _selectedCount; }

 private:
  void onSourceChanged();

  PaginatorController* _controller;
  RestartEventDataSource* _source;
  VarnoPagedTable* _table;
  VarnoTextButton* _batchDelete;
  int _selectedCount = 0;
};
