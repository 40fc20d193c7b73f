// The asynchronous paged table over page loaders that answer at once, later or with an error,
// and its pager: counts and widths, the page-size choice, the page buttons, the debounced go-to
// field, and a first row beyond the last page.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <stdexcept>

#include "commons/network/app_exception.h"
#include "commons/utils/completion.h"
#include "commons/widgets/number_paginator.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_circular_progress.h"
#include "commons/widgets/varno_data_table_pager.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "kit_test_support.h"

namespace {

using kit_test::KitTest;

// The two columns differ in sortability because the header test clicks both and expects a report
// from the sortable one alone.
const QList<PagedTableColumn> kColumns{
    {.key = "name", .header = "名称", .sortable = true},
    {.key = "code", .header = "云手机ID", .size = ColumnSize::large},
};

// A server of `total` records answering each page at once, or when `gate` is open.
struct FakeRecords {
  // Read when a page is answered, not when it is asked for, so a test can change it while a load
  // waits at the gate.
  int total = 0;
  // Filled before the wait and before a failure, so a pending or failed load shows up here as
  // well.
  std::vector<std::pair<int, int>> requests;  // (start, count)
  std::optional<Completion<>> gate;
  bool fail = false;

  PageLoader loader() {
    return [this](int start, int count) -> QCoro::Task<PagedTablePage> {
      requests.emplace_back(start, count);
      if (gate) {
        const Completion<> wait = *gate;  // this page's gate, whatever the test sets later
        co_await wait;
      }
      if (fail) throw AppException(500, QStringLiteral("服务器错误"));
      PagedTablePage page{total, {}};
      // The last page is cut short: with 25 records, start 20 and count 10 give rows 20 to 24. A
      // start beyond the records, such as 50 of 35, gives no rows but still the total, which is
      // how a table can tell that its page is gone.
      for (int row = start; row < std::min(total, start + count); ++row) {
        // Key and text carry the row's number among all records, not its place on the page, so a
        // test can tell which page a cell came from.
        page.rows.append({QString::number(row),
                          {{.text = QStringLiteral("云手机%1").arg(row)}, {.text = "ID"}},
                          true});
      }
      co_return page;
    };
  }
};

class PagedTableTest : public KitTest {
 protected:
  // Set up `records` before calling this: showing the table starts its first load, and settle()
  // lets it finish unless a gate is set. The table belongs to `host`.
  VarnoPagedTable* makeTable(int rowsPerPage = 10, bool checkboxes = false) {
    auto* table = new VarnoPagedTable({.columns = kColumns,
                                       .loader = records.loader(),
                                       .rowsPerPage = rowsPerPage,
                                       .showCheckboxColumn = checkboxes},
                                      host.get());
    table->setGeometry(0, 0, 800, 480);
    table->show();
    settle();
    return table;
  }

  // The table must exist first, since its controller is the pager's link to it. The page sizes
  // given here are the ones a test can look up in the dropdown.
  VarnoDataTablePager* makePager(VarnoPagedTable* table) {
    auto* pager = new VarnoDataTablePager(table->controller(), {10, 20, 50, 100, 200}, nullptr,
                                          QStringLiteral("records"), host.get());
    pager->setGeometry(0, 500, 800, 64);
    pager->show();
    settle();
    return pager;
  }

  // The current page is put in brackets, so one list comparison checks order, gaps and the marked
  // page. The arrows at both ends have empty labels, hence page 3 is at index 3 while no gap comes
  // before it.
  static QStringList buttonLabels(const VarnoDataTablePager* pager) {
    QStringList labels;
    for (const PaginatorButton* button : pager->paginator()->buttons()) {
      labels << (button->isCurrent() ? "[" + button->label() + "]" : button->label());
    }
    return labels;
  }

  // Nothing is cleared, so successive calls add digits: "3" and then "5" leave 35 in the field.
  static void type(VarnoDataTablePager* pager, const QString& text) {
    pager->goToField()->input()->setFocus();
    QTest::keyClicks(pager->goToField()->input(), text);
  }

  FakeRecords records;
};

TEST_F(PagedTableTest, LoadsTheFirstPageWhenShownWithASpinnerWhileItWaits) {
  records.total = 25;
  // The gate has to be in place before the table is made; otherwise the page would be answered
  // while makeTable() settles and the spinner could not be seen.
  records.gate = Completion<>();
  auto* table = makeTable();
  ASSERT_EQ(records.requests, (std::vector<std::pair<int, int>>{{0, 10}}));
  EXPECT_TRUE(table->isLoading());
  EXPECT_TRUE(table->loadingIndicator()->isVisible());
  EXPECT_EQ(table->loadingIndicator()->color(), QColor::fromRgba(0xFF5F2FF9));
  records.gate->complete();
  settle();
  EXPECT_FALSE(table->isLoading());
  EXPECT_FALSE(table->loadingIndicator()->isVisible());
  EXPECT_EQ(table->rowCount(), 25);
  // The model holds the page alone, 10 rows, while rowCount() above gives all 25 records.
  EXPECT_EQ(table->view()->model()->rowCount(), 10);
  EXPECT_EQ(table->view()->model()->index(3, 0).data().toString(), "云手机3");
  EXPECT_FALSE(table->isShowingEmpty());
  EXPECT_FALSE(table->isShowingError());
}

TEST_F(PagedTableTest, NoRowsShowTheEmptyViewAndAFailureTheErrorViewWhoseRetryLoadsAgain) {
  auto* table = makeTable();
  ASSERT_TRUE(table->isShowingEmpty());
  QStringList texts;
  for (const QLabel* label : table->emptyView()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("这里空空如也~"));

  records.fail = true;
  // Rows exist from here on, so the error view comes from the failure and not from a lack of
  // records, and the retry has a page to show.
  records.total = 30;
  table->reload();
  settle();
  ASSERT_TRUE(table->isShowingError());
  EXPECT_FALSE(table->isShowingEmpty());
  texts.clear();
  for (const QLabel* label : table->errorView()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("请求出错，您可尝试重新加载数据"));
  EXPECT_EQ(table->retryButton()->text(), "点击重试");
  EXPECT_TRUE(table->retryButton()->isVisible());

  records.fail = false;
  // The request at `before - 1` is the failed reload; the retry must add exactly one more, for the
  // same start and count.
  const std::size_t before = records.requests.size();
  QTest::mouseClick(table->retryButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(records.requests.size(), before + 1);
  EXPECT_EQ(records.requests.back(), records.requests.at(before - 1));  // the same page again
  EXPECT_FALSE(table->isShowingError());
  EXPECT_EQ(table->view()->model()->rowCount(), 10);
}

TEST_F(PagedTableTest, AnOvertakenLoadIsDroppedAndAPageBeyondTheRowsGoesBackToTheFirst) {
  records.total = 100;
  auto* table = makeTable();
  records.gate = Completion<>();
  // The copy keeps a hand on the first load's gate, because the member is replaced before the
  // second load is asked for.
  Completion<> first = *records.gate;
  table->controller()->goToPageWithRow(20);
  records.gate = Completion<>();
  table->controller()->goToPageWithRow(50);
  // The newer load is answered first and the older one after it. Were the late answer accepted,
  // the first cell would read 云手机20 instead of 云手机50.
  records.gate->complete();
  settle();
  first.complete();
  settle();
  EXPECT_EQ(table->currentRowIndex(), 50);
  EXPECT_EQ(table->view()->model()->index(0, 0).data().toString(), "云手机50");

  records.gate.reset();
  records.total = 35;  // rows went away
  // Created after the moves above, so that it counts just the return to the first page.
  QSignalSpy pages(table, &VarnoPagedTable::pageChanged);
  // The table stands at row 50 of what are now 35 records. That page comes back empty with a total
  // of 35, so the table moves to row 0 and loads again.
  table->reload();
  settle();
  EXPECT_EQ(table->currentRowIndex(), 0);
  EXPECT_EQ(pages.count(), 1);
  EXPECT_EQ(records.requests.back(), (std::pair<int, int>{0, 10}));
  EXPECT_EQ(table->view()->model()->index(0, 0).data().toString(), "云手机0");
}

TEST_F(PagedTableTest, RowsPerPageChangeGoesToTheFirstPageAndHeadersAndTicksReport) {
  records.total = 100;
  auto* table = makeTable(10, true);
  table->controller()->goToPageWithRow(30);
  settle();
  QSignalSpy sizes(table, &VarnoPagedTable::rowsPerPageChanged);
  table->controller()->setRowsPerPage(20);
  settle();
  EXPECT_EQ(sizes.count(), 1);
  EXPECT_EQ(table->currentRowIndex(), 0);
  EXPECT_EQ(records.requests.back(), (std::pair<int, int>{0, 20}));

  QSignalSpy headers(table, &VarnoPagedTable::headerTapped);
  QHeaderView* header = table->view()->horizontalHeader();
  // The click goes to the header's viewport because section positions are given in its
  // coordinates; 10 pixels in from the left edge lands inside the section.
  const auto clickHeader = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
  };
  // The tick column takes section 0, which moves the data columns up by one.
  clickHeader(1);  // "名称", sortable
  clickHeader(2);  // not sortable
  ASSERT_EQ(headers.count(), 1);
  EXPECT_EQ(headers.at(0).at(0).toString(), "name");

  const QRect tick = table->view()->visualRect(table->view()->model()->index(2, 0));
  QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, Qt::NoModifier, tick.center());
  EXPECT_EQ(table->selectedKeys(), QSet<QString>{"2"});
  // Selects the 20 rows of the page, the one already ticked included, and not all 100 records. The
  // next click on the same header clears them.
  clickHeader(0);  // select the page
  EXPECT_EQ(table->selectedKeys().size(), 20);
  clickHeader(0);
  EXPECT_TRUE(table->selectedKeys().isEmpty());
}

TEST_F(PagedTableTest, CellViewsAreBuiltForTheRowsShown) {
  auto* table = new VarnoPagedTable(
      {.columns = kColumns,
       .loader = [](int, int) -> QCoro::Task<PagedTablePage> {
         // The second cell hands over a function that makes its label, not a finished widget, so
         // the widget is created when the table asks for it.
         co_return PagedTablePage{
             1, {{"7", {{.text = "x"}, {.widget = [] { return new QLabel("3台"); }}}, false}}};
       }},
      host.get());
  table->resize(600, 300);
  table->show();
  settle();
  // Without a tick column, column 1 is the second data column. The label is looked for among the
  // children of the cell's widget, as findChild() does not consider the widget itself.
  QWidget* cell = table->view()->indexWidget(table->model()->index(0, 1));
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(cell->findChild<QLabel*>()->text(), "3台");
}

TEST_F(PagedTableTest, PagerCountsPagesButtonsAndWidthFromTheTable) {
  struct Case {
    int total;
    int rowsPerPage;
    int pages;
    int buttons;
    int width;
  };
  // Pages round up and are at least one: 125 / 20 gives 7, no records give 1, and 10 / 10 gives 1,
  // not 2. Two arrows are added, so 7 pages make 9 buttons; 100 pages are cut to 8 places, making
  // 10. The widths come to 38 a button less 6: 9 × 38 − 6 = 336.
  for (const Case& c : {Case{125, 20, 7, 9, 336}, Case{0, 20, 1, 3, 108},
                        Case{1000, 10, 100, 10, 374}, Case{10, 10, 1, 3, 108}}) {
    SCOPED_TRACE(c.total);
    records.total = c.total;
    auto* table = makeTable(c.rowsPerPage);
    auto* pager = makePager(table);
    ASSERT_TRUE(pager->isShowingContent());
    EXPECT_EQ(pager->pageCount(), c.pages);
    EXPECT_EQ(pager->pageButtonCount(), c.buttons);
    EXPECT_EQ(pager->paginatorWidth(), c.width);
    EXPECT_EQ(pager->paginator()->width(), c.width);
    EXPECT_EQ(pager->paginator()->buttons().size(), c.buttons);
    EXPECT_EQ(pager->totalLabel()->text(), QStringLiteral("共%1条数据").arg(c.total));
    EXPECT_EQ(pager->pageSizeDropdown()->currentText(),
              QStringLiteral("%1条/页").arg(c.rowsPerPage));
    // Both go before the next case, since `host` would otherwise keep them beside the new pair.
    delete pager;
    delete table;
  }
}

TEST_F(PagedTableTest, PageButtonsShowTheEndsAndTheCurrentPageAndMoveTheTable) {
  records.total = 1000;
  auto* table = makeTable();
  auto* pager = makePager(table);
  EXPECT_EQ(buttonLabels(pager), (QStringList{"", "[1]", "2", "3", "4", "5", "6", "…", "100", ""}));
  const PaginatorButton* three = pager->paginator()->buttons().at(3);
  QTest::mouseClick(const_cast<PaginatorButton*>(three), Qt::LeftButton);
  settle();
  EXPECT_EQ(table->currentRowIndex(), 20);
  EXPECT_EQ(pager->currentPageIndex(), 2);
  // The button is looked up again for each click, so the test does not rely on buttons surviving a
  // move. Three clicks lead from index 2 to index 5, whose first row is 50.
  QTest::mouseClick(pager->paginator()->buttons().last(), Qt::LeftButton);  // next
  settle();
  QTest::mouseClick(pager->paginator()->buttons().last(), Qt::LeftButton);
  settle();
  QTest::mouseClick(pager->paginator()->buttons().last(), Qt::LeftButton);
  settle();
  EXPECT_EQ(table->currentRowIndex(), 50);
  EXPECT_EQ(buttonLabels(pager), (QStringList{"", "1", "…", "5", "[6]", "7", "8", "…", "100", ""}));
  // Pages count from 0 here and -1 stands for a gap. With 8 places and the last page current, one
  // gap is enough: the first page, the gap and the last six pages.
  EXPECT_EQ(NumberPaginator::visiblePages(100, 99, 8), (QList<int>{0, -1, 94, 95, 96, 97, 98, 99}));
}

TEST_F(PagedTableTest, GoToFieldNavigatesOnceAfterFiveHundredQuietMilliseconds) {
  records.total = 400;  // 40 pages
  auto* table = makeTable();
  auto* pager = makePager(table);
  const std::size_t before = records.requests.size();
  type(pager, "3");
  advance(200ms);
  type(pager, "5");  // 35
  advance(200ms);
  type(pager, "0");  // 350: beyond the pages, ignored; 35 stays pending
  // This is 299 ms, bringing the clock to 699 ms, or 499 after "35". A timer left running from "3"
  // would have fired at 500, and one restarted by "350" would fire at 900; both would fail the
  // checks around here.
  advance(499ms - 400ms + 200ms);
  EXPECT_EQ(records.requests.size(), before);
  advance(1ms);  // 500 after "35"
  ASSERT_EQ(records.requests.size(), before + 1);
  // Page 35 starts at row 34 × 10 = 340.
  EXPECT_EQ(records.requests.back(), (std::pair<int, int>{340, 10}));
  settle();
  EXPECT_EQ(pager->currentPageIndex(), 34);
  EXPECT_TRUE(buttonLabels(pager).contains("[35]"));
  advance(2s);
  EXPECT_EQ(records.requests.size(), before + 1);
}

TEST_F(PagedTableTest, GoToFieldIgnoresTheShownPageZeroAndNumbersAboveTheCount) {
  records.total = 400;
  auto* table = makeTable();
  auto* pager = makePager(table);
  const std::size_t before = records.requests.size();
  for (const QString& text : QStringList{"1", "0", "41", "999"}) {
    // setText() replaces the whole text, unlike typing, so each number stands alone. The 600 ms
    // that follow outlast the field's 500 ms delay.
    pager->goToField()->controller()->setText(text);
    advance(600ms);
  }
  EXPECT_EQ(records.requests.size(), before);
  EXPECT_EQ(table->currentRowIndex(), 0);
}

TEST_F(PagedTableTest, ChoosingTheSizeTheTableHasAsksNothingAndAnotherSizeMovesTheTable) {
  records.total = 125;
  auto* table = makeTable(20);
  auto* pager = makePager(table);
  QSignalSpy sizes(table, &VarnoPagedTable::rowsPerPageChanged);
  const std::size_t before = records.requests.size();
  QComboBox* dropdown = pager->pageSizeDropdown();
  // The signal is emitted by hand because QComboBox sends activated() for a user's choice, not for
  // a change of index made in code.
  emit dropdown->activated(dropdown->findData(20));
  EXPECT_EQ(sizes.count(), 0);
  EXPECT_EQ(records.requests.size(), before);
  emit dropdown->activated(dropdown->findData(50));
  settle();
  EXPECT_EQ(sizes.count(), 1);
  EXPECT_EQ(table->rowsPerPage(), 50);
  EXPECT_EQ(pager->pageCount(), 3);
  // Emitting the signal does not move the dropdown's own index, so this text shows that the pager
  // set it from the table's new size.
  EXPECT_EQ(dropdown->currentText(), "50条/页");
  EXPECT_EQ(records.requests.back(), (std::pair<int, int>{0, 50}));
}

TEST_F(PagedTableTest, FirstRowBeyondTheLastPageMarksPageOne) {
  records.total = 60;
  auto* table = makeTable();
  auto* pager = makePager(table);
  // Row 50 opens the sixth and last page of 60 records. With 25 left there are 3 pages, and the
  // pager must mark the first one, not keep index 5 or stop at the third.
  table->controller()->goToPageWithRow(50);
  settle();
  ASSERT_EQ(pager->currentPageIndex(), 5);
  records.total = 25;  // rows removed
  table->reload();
  settle();
  EXPECT_EQ(pager->currentPageIndex(), 0);
  EXPECT_TRUE(buttonLabels(pager).contains("[1]"));
  EXPECT_EQ(pager->pageCount(), 3);
}

TEST_F(PagedTableTest, PagerShowsNothingWithoutAnAttachedTable) {
  // Declared before the pager, so it is destroyed after it and the pager's pointer stays valid
  // throughout.
  PaginatorController detached;
  VarnoDataTablePager pager(&detached, {10, 20});
  EXPECT_FALSE(pager.isShowingContent());
  records.total = 5;
  auto* table = makeTable();
  auto* attached = makePager(table);
  EXPECT_TRUE(attached->isShowingContent());
  // The pager belongs to `host` and outlives its table here, so it has to notice the table going
  // and hide its content.
  delete table;
  EXPECT_FALSE(attached->isShowingContent());
}

}  // namespace
