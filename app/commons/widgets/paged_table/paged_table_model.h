#pragma once

#include <QAbstractTableModel>
#include <QSet>

#include "commons/widgets/paged_table/paged_table_types.h"

// The rows of the page on show, with an optional leading check-box column whose ticks are the
// keys in the selection (kept across pages and reloads until cleared).
class PagedTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  PagedTableModel(QList<PagedTableColumn> columns, bool checkboxColumn, QObject* parent = nullptr);

  void setRows(QList<PagedTableRow> rows);
  const QList<PagedTableRow>& rows() const { return _rows; }
  const QList<PagedTableColumn>& columns() const { return _columns; }
  bool hasCheckboxColumn() const { return _checkboxColumn; }
  // The model column of a table column (after the check-box column when there is one).
  int modelColumn(int columnIndex) const { return columnIndex + (_checkboxColumn ? 1 : 0); }
  // The table column of a model column, none for the check-box column.
  std::optional<int> tableColumn(int modelColumn) const;

  const QSet<QString>& selectedKeys() const { return _selected; }
  void setSelected(const QString& key, bool selected);
  void clearSelection();
  // Whether every row of the page that can be ticked is ticked (false without such rows).
  bool pageFullySelected() const;
  // Ticks or unticks every row of the page that can be ticked.
  void selectPage(bool selected);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void selectionChanged();

 private:
  const PagedTableCell* cell(const QModelIndex& index) const;
  void announceChecks();

  QList<PagedTableColumn> _columns;
  bool _checkboxColumn;
  QList<PagedTableRow> _rows;
  QSet<QString> _selected;
};
