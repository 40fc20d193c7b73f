/*
 * Forwards reads and moves to the attached table; without one it answers zero or does nothing. It
 * stores no paging values itself, and attach and detach announce the change only after the pointer
 * is set.
 */
#include "commons/widgets/paged_table/paginator_controller.h"

#include "commons/widgets/paged_table/varno_paged_table.h"

int PaginatorController::currentRowIndex() const {
  return _table != nullptr ? _table->currentRowIndex() : 0;
}

int PaginatorController::rowsPerPage() const {
  return _table != nullptr ? _table->rowsPerPage() : 0;
}

int PaginatorController::rowCount() const { return _table != nullptr ? _table->rowCount() : 0; }

void PaginatorController::goToPageWithRow(int rowIndex) {
  if (_table != nullptr) _table->goToPageWithRow(rowIndex);
}

void PaginatorController::setRowsPerPage(int rowsPerPage) {
  if (_table != nullptr) _table->setRowsPerPage(rowsPerPage);
}

void PaginatorController::attach(VarnoPagedTable* table) {
  _table = table;
  notify();
}

void PaginatorController::detach(VarnoPagedTable* table) {
  // Ignores a table that another one has already replaced.
  if (_table != table) return;
  _table = nullptr;
  notify();
}
