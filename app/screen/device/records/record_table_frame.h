#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "commons/widgets/paged_table/varno_paged_table.h"

class VarnoDataTablePager;
class VarnoScrollerButton;

struct RecordTableFrameOptions {
  QList<PagedTableColumn> columns;
  PageLoader loader;
  bool checkboxColumn = false;
  PagedTableHeader::IconOf headerIcon{};
  std::optional<QString> note{};  // shown on the pager's left
};

// A record table as the operation windows show it: the paged table (10 rows per page at
// first), the two scroll buttons over it ("↑↑ 回到顶部 ↑↑", "←← 回到左部 ←←") and the pager
// 64 high with the rows-per-page choices 10, 20, 50, 100 and 200.
class RecordTableFrame : public QWidget {
  Q_OBJECT

 public:
  explicit RecordTableFrame(RecordTableFrameOptions options, QWidget* parent = nullptr);

  VarnoPagedTable* table() const { return _table; }
  VarnoDataTablePager* pager() const { return _pager; }
  VarnoScrollerButton* toTop() const { return _toTop; }
  VarnoScrollerButton* toLeft() const { return _toLeft; }

  static const QList<int> rowsPerPageChoices;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeScrollers();

  VarnoPagedTable* _table;
  VarnoDataTablePager* _pager;
  VarnoScrollerButton* _toTop;
  VarnoScrollerButton* _toLeft;
};
