#pragma once

#include <QObject>

class VarnoPagedTable;

// The paged table's paginator: the one source of truth for its rows per page, its position and
// its row count, shared by the table and its pager. It reads and moves the table it is attached
// to; the values are only meaningful while attached. Every change is announced.
class PaginatorController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  bool isAttached() const { return _table != nullptr; }
  // The index of the first row of the current page.
  int currentRowIndex() const;
  int rowsPerPage() const;
  int rowCount() const;

  // Moves to the page holding `rowIndex`.
  void goToPageWithRow(int rowIndex);
  void goToFirstPage() { goToPageWithRow(0); }
  void setRowsPerPage(int rowsPerPage);

 signals:
  void changed();

 private:
  friend class VarnoPagedTable;
  void attach(VarnoPagedTable* table);
  void detach(VarnoPagedTable* table);
  void notify() { emit changed(); }

  VarnoPagedTable* _table = nullptr;  // the table detaches itself when it goes away
};
