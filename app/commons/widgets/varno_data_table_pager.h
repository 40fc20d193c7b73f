#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class NumberPaginator;
class NumberPaginatorController;
class NumericVarnoTextField;
class PaginatorController;

// The footer of a paged table: "共" + rows + "条数据", the rows-per-page choice ("20条/页"),
// the page buttons with previous and next, and "前往" [page field] "页". It holds no data: the
// table's paginator controller is the source of truth, read at every change notice and moved
// only through it. It shows nothing while the controller is not attached to a table, or before
// it knows the table's rows per page.
class VarnoDataTablePager : public QWidget {
  Q_OBJECT

 public:
  VarnoDataTablePager(PaginatorController* controller, QList<int> availableRowsPerPage,
                      QWidget* leading = nullptr, std::optional<QString> key = std::nullopt,
                      QWidget* parent = nullptr);
  ~VarnoDataTablePager() override;

  // Derived from the controller; only meaningful while it is attached.
  int currentRowIndex() const;
  int pageSize() const;
  int rowCount() const;
  int pageCount() const;
  int currentPageIndex() const;
  int pageButtonCount() const;
  // The width of the page buttons' box.
  int paginatorWidth() const { return pageButtonCount() * 38 - 6; }

  std::optional<int> shownPageSize() const { return _pageSize; }
  bool isShowingContent() const;
  QLabel* totalLabel() const { return _total; }
  QComboBox* pageSizeDropdown() const { return _pageSizes; }
  NumberPaginator* paginator() const { return _paginator; }
  NumberPaginatorController* pageNumberController() const { return _pageNumbers; }
  NumericVarnoTextField* goToField() const { return _goTo; }
  QString navigateKey() const;

  static QString totalText(int rowCount);
  static QString pageSizeText(int size);

  static constexpr std::chrono::milliseconds goToDelay{500};
  static constexpr int paginatorMargin = 12;

 private:
  void onControllerChanged();
  void onPageChange(int index);
  void onPageSizeChosen(int size);
  void onGoToChanged(const QString& text);
  void rebuild();
  bool attached() const;

  QPointer<PaginatorController> _controller;
  QList<int> _availableRowsPerPage;
  QString _key;
  NumberPaginatorController* _pageNumbers;
  std::optional<int> _pageSize;

  QWidget* _content;
  QLabel* _total;
  QComboBox* _pageSizes;
  NumberPaginator* _paginator;
  NumericVarnoTextField* _goTo;
};
