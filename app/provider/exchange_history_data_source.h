#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// One page of the redemption history as the table asks for it: the number of records on the
// server and the records of the page.
struct ExchangeHistoryRows {
  int total = 0;
  std::vector<Json> rows;
};

// The row source of the redemption history: one server page per request, and sorting of the
// page in hand by a column without asking the server again.
class ExchangeHistoryDataSource : public QObject {
  Q_OBJECT

 public:
  explicit ExchangeHistoryDataSource(QObject* parent = nullptr);
  ~ExchangeHistoryDataSource() override;

  // Asks for new rows or a new order. Ignored while rows load. The sort column given again
  // flips the direction (none → ascending → descending → ascending) and sorts the page in hand;
  // another column sorts by it ascending; none drops the sort and reloads the page; none again
  // reloads only with `force`.
  void refresh(bool force = false, std::optional<QString> sortColumn = std::nullopt);

  // The rows from `startIndex`: server page startIndex ÷ count + 1 of `count` records, or,
  // after a sort request, the records in hand sorted. A refusal of the server fails with its
  // AppException; a transport failure with the transport's.
  QCoro::Task<ExchangeHistoryRows> getRows(int startIndex, int count);

  const std::vector<Json>& data() const { return _data; }
  int total() const { return _total; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& sortColumn() const { return _sortColumn; }
  const std::optional<bool>& sortAscending() const { return _sortAscending; }

 signals:
  // The table is to ask for the current page's rows again.
  void rowsRequested();

 private:
  void sortHeld();

  bool _sortPending = false;
  std::optional<QString> _sortColumn;
  std::optional<bool> _sortAscending;
  int _total = 0;
  std::vector<Json> _data;
  bool _loading = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
