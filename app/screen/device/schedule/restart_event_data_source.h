#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/widgets/paged_table/paged_table_types.h"

class VarnoPagedTable;

// The rows of the scheduled restart list: the tasks of one load (at most 200, paged through
// locally) and the ticked tasks by id, which the table keeps across pages and reloads. Announces
// every change of the ticks.
class RestartEventDataSource : public QObject {
  Q_OBJECT

 public:
  explicit RestartEventDataSource(QObject* parent = nullptr);

  // The table that shows the rows and holds the ticks.
  void attach(VarnoPagedTable* table);

  // Loads the tasks again, then has the table fetch its rows.
  QCoro::Task<void> refresh();
  // The rows from `start`, at most `count`, with the number of loaded tasks as the total.
  PagedTablePage getRows(int start, int count) const;

  const std::vector<Json>& records() const { return _records; }
  QStringList selectedIds() const;
  int selectedRowCount() const;
  void setSelected(const QString& id, bool selected);
  // Ticks every loaded task (on all pages), or none.
  void selectAll(bool selected);
  void clearSelection();

  // The cell texts of the list's columns.
  static QString intervalText(const Json& record);
  static QString restartDateText(const Json& record);

 signals:
  void changed();

 private:
  PagedTableRow row(const Json& record, int position) const;

  std::vector<Json> _records;
  QPointer<VarnoPagedTable> _table;
};
