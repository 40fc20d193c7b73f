#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "commons/widgets/paged_table/paged_table_types.h"
#include "commons/widgets/paged_table/paged_table_view.h"
#include "commons/widgets/paged_table/paginator_controller.h"

class QLabel;
class QTableView;
class PagedTableModel;
class VarnoCircularProgress;
class VarnoTextButton;

struct VarnoPagedTableOptions {
  QList<PagedTableColumn> columns;
  PageLoader loader;
  int rowsPerPage = 10;
  bool showCheckboxColumn = false;
  int minWidth = 0;  // narrower than this, the table scrolls sideways
  int headingRowHeight = 44;
  int dataRowHeight = 48;
  int headingFontSize = 14;
  // The icon after a header (the sort state), none for no icon.
  PagedTableHeader::IconOf headerIcon{};
  // Shared with the pager; the table makes its own when none is given.
  PaginatorController* controller = nullptr;
};

// A table that shows one page of rows at a time, loaded by the page loader. It loads its first
// page when first shown and again on every page move, rows-per-page change and reload; a load
// that a newer one overtakes is dropped. While a load runs a violet spinner lies over the rows;
// no rows show the empty view ("这里空空如也~"); a failed load shows the error view
// ("请求出错，您可尝试重新加载数据") whose "点击重试" loads the page again; a load whose session
// ended meanwhile (CallOfEndedSession) only stops the spinner. A change of the rows
// per page goes back to the first page, and so does a load whose page lies beyond the rows.
class VarnoPagedTable : public QWidget {
  Q_OBJECT

 public:
  explicit VarnoPagedTable(VarnoPagedTableOptions options, QWidget* parent = nullptr);
  ~VarnoPagedTable() override;

  PaginatorController* controller() const { return _controller; }
  QTableView* view() const { return _view; }
  PagedTableModel* model() const { return _model; }

  int currentRowIndex() const { return _firstRowIndex; }
  int rowsPerPage() const { return _rowsPerPage; }
  int rowCount() const { return _total; }
  const QList<PagedTableRow>& rows() const;

  void goToPageWithRow(int rowIndex);
  void setRowsPerPage(int rowsPerPage);
  // Loads the current page again (the data source's reload).
  void reload();
  // What "点击重试" does instead of loading the page again (none: it loads the page again).
  void setRetry(std::function<void()> retry) { _retryAction = std::move(retry); }

  bool isLoading() const { return _loading; }
  bool isShowingEmpty() const;
  bool isShowingError() const;
  QWidget* emptyView() const { return _empty; }
  QWidget* errorView() const { return _error; }
  VarnoTextButton* retryButton() const { return _retry; }
  VarnoCircularProgress* loadingIndicator() const { return _spinner; }

  const QSet<QString>& selectedKeys() const;
  void setSelected(const QString& key, bool selected);
  void clearSelection();

  static const QString emptyText;
  static const QString errorText;
  static const QString retryText;
  static const QString emptyPicture;
  static constexpr int emptyPictureWidth = 82;

 signals:
  // The user or the paginator moved to the page starting at `startIndex`.
  void pageChanged(int startIndex);
  void rowsPerPageChanged(int rowsPerPage);
  // A tap on the header of a sortable column.
  void headerTapped(const QString& columnKey);
  void selectionChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> load();
  void showPage(const PagedTablePage& page);
  void showFailure();
  void placeStateViews();
  void layoutColumns();
  void buildCellWidgets();

  VarnoPagedTableOptions _options;
  QPointer<PaginatorController> _controller;
  PagedTableModel* _model;
  QTableView* _view;
  QWidget* _empty;
  QWidget* _error;
  VarnoTextButton* _retry;
  std::function<void()> _retryAction;
  VarnoCircularProgress* _spinner;

  int _firstRowIndex = 0;
  int _rowsPerPage;
  int _total = 0;
  bool _loading = false;
  bool _failed = false;
  bool _everLoaded = false;
  std::uint64_t _generation = 0;
};
