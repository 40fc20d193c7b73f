#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/widgets/paged_table/paged_table_types.h"

class ExchangeHistoryDataSource;
class PaginatorController;
class ProviderContainer;
class VarnoDataTablePager;
class VarnoPagedTable;
class VarnoScrollerButton;

// The columns of the redemption history: record key and header, in order.
const std::vector<std::pair<QString, QString>>& exchangeHistoryColumns();

// The cells of one redemption record, in column order.
QList<PagedTableCell> exchangeHistoryCells(const Json& record);

// "兑换记录": the account's redeemed codes in a paged table, one server page at a time; a tap on
// a header sorts the page in hand by that column.
class ExchangeHistory : public QWidget {
  Q_OBJECT

 public:
  explicit ExchangeHistory(ProviderContainer& container, QWidget* parent = nullptr);
  ~ExchangeHistory() override;

  VarnoPagedTable* table() const { return _table; }
  VarnoDataTablePager* pager() const { return _pager; }
  VarnoScrollerButton* toTopButton() const { return _toTop; }
  VarnoScrollerButton* toLeftButton() const { return _toLeft; }

  static const QList<int>& rowsPerPageChoices();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeScrollButtons();

  ExchangeHistoryDataSource& _source;
  PaginatorController* _paginator;
  VarnoPagedTable* _table;
  VarnoDataTablePager* _pager;
  VarnoScrollerButton* _toTop;
  VarnoScrollerButton* _toLeft;
};
