// The number stepper and the tab controls the pages share.
#include <gtest/gtest.h>

#include <QTest>

#include "offscreen_app.h"
#include "screen/commons/line.h"
#include "screen/commons/number_widget.h"
#include "screen/commons/page_left_tab.h"
#include "screen/commons/text_tab.h"
#include "screen/commons/vertical_text_tab.h"

namespace {

// Drives the number stepper and the tab controls with simulated clicks and keys and checks what
// they show and what they report. The steppers of one test append to the same list, in the order
// of the events, so a test clears it before a new phase. Their callbacks hold a pointer to the
// fixture, so a stepper must not outlive it. The tab test needs no fixture and gathers its taps in
// local variables.
class NumberStepper : public testing::Test {
 protected:
  void SetUp() override { test_support::offscreenApplication(); }

  std::unique_ptr<NumberWidget> stepper(int start) {
    auto made = std::make_unique<NumberWidget>(
        start, [this](int value) { reports << value; }, 0, 9999, 150, 36);
    made->show();
    return made;
  }
  // Clearing from code sends no report, unlike deleting by key: typing 8 over a 3 leaves just {8}
  // in the list. The keys then go in one by one, each as an edit of its own.
  void type(NumberWidget& widget, const QString& text) {
    widget.field()->clear();
    QTest::keyClicks(widget.field(), text);
  }

  QList<int> reports;
};

// A click at a bound still reports the unchanged value: plus at 9999 gives 9999, minus gives 9998,
// and minus at 0 on the second stepper gives 0.
TEST_F(NumberStepper, ButtonsStepWithinTheBoundsAndReportEvenAtThem) {
  auto atMost = stepper(9999);
  EXPECT_EQ(atMost->size(), QSize(150, 36));
  EXPECT_EQ(atMost->field()->text(), "9999");
  QTest::mouseClick(atMost->plusButton(), Qt::LeftButton);
  EXPECT_EQ(atMost->value(), 9999);
  QTest::mouseClick(atMost->minusButton(), Qt::LeftButton);
  EXPECT_EQ(atMost->field()->text(), "9998");

  auto atLeast = stepper(0);
  QTest::mouseClick(atLeast->minusButton(), Qt::LeftButton);
  EXPECT_EQ(atLeast->value(), 0);
  EXPECT_EQ(atLeast->field()->text(), "0");
  EXPECT_EQ(reports, QList<int>({9999, 9998, 0}));
}

// Bounds out of order are taken as written: below the minimum to it, then above the maximum to
// it, so every value ends at the maximum.
TEST_F(NumberStepper, AMinimumAboveTheMaximumGivesTheMaximum) {
  NumberWidget widget(
      7, [this](int value) { reports << value; }, 10, 5, 150, 36);
  widget.show();
  // 7 and 3 are first raised to 10 and then cut to 5, while 12 passes the minimum and is cut to 5
  // directly.
  for (const qint64 value : {7, 3, 12}) widget._updateValue(value);
  EXPECT_EQ(reports, QList<int>({5, 5, 5}));
  EXPECT_EQ(widget.field()->text(), "5");
}

TEST_F(NumberStepper, TypedNumbersAreClampedAndOtherTextIsRefused) {
  auto widget = stepper(5);
  type(*widget, QStringLiteral("12345"));
  EXPECT_EQ(widget->field()->text(), "9999");
  EXPECT_EQ(widget->value(), 9999);
  // Just the last report is checked because the keys before it are edits too: 1, 12, 123 and 1234
  // come before 12345 is cut to 9999.
  EXPECT_EQ(reports.last(), 9999);

  reports.clear();
  QTest::keyClick(widget->field(), Qt::Key_End);
  QTest::keyClicks(widget->field(), QStringLiteral("x"));  // "9999x"
  EXPECT_EQ(widget->field()->text(), "9999");
  EXPECT_TRUE(reports.isEmpty());

  widget->field()->selectAll();
  QTest::keyClick(widget->field(), Qt::Key_Backspace);  // emptied: 0
  EXPECT_EQ(widget->value(), 0);
  EXPECT_EQ(widget->field()->text(), "0");
  EXPECT_EQ(reports, QList<int>({0}));

  reports.clear();
  type(*widget, QStringLiteral("-7"));  // "-" alone is refused, then "07" is 7
  EXPECT_EQ(widget->field()->text(), "7");
  // The handler is called directly because typing cannot get here: the minus sign is refused
  // before a digit can follow it.
  widget->_onTextChanged(QStringLiteral("-7"));  // a whole negative number is clamped to 0
  EXPECT_EQ(widget->field()->text(), "0");
  EXPECT_EQ(reports, QList<int>({7, 0}));
}

// A start value is compared with the previous start value, not with the current one. After typing
// 8, setting 3 again changes nothing, while 20 differs from 3 and replaces the 8. The one report
// comes from the typing.
TEST_F(NumberStepper, ANewStartValueIsTakenWithoutAReport) {
  auto widget = stepper(3);
  widget->setStartValue(3);
  type(*widget, QStringLiteral("8"));
  widget->setStartValue(3);  // the same start value again: the typed value stays
  EXPECT_EQ(widget->value(), 8);
  widget->setStartValue(20);
  EXPECT_EQ(widget->value(), 20);
  EXPECT_EQ(widget->field()->text(), "20");
  EXPECT_EQ(reports, QList<int>({8}));
}

TEST(SharedTabs, TextTabReportsEveryTapAndVerticalTabOnlyOthers) {
  test_support::offscreenApplication();
  QList<int> taps;
  TextTab row({"月卡", "季卡", "年卡"}, 1, [&taps](int index) { taps << index; },
              {.width = 300, .height = 32});
  row.show();
  EXPECT_EQ(row.size(), QSize(300, 32));
  ASSERT_EQ(row.items().size(), 3);
  EXPECT_EQ(row.items()[0]->width(), row.items()[2]->width());
  EXPECT_TRUE(row.items()[1]->isSelected());
  // Item 1 is already selected, yet tapping it must report, so the list starts with 1.
  QTest::mouseClick(row.items()[1], Qt::LeftButton);
  QTest::mouseClick(row.items()[2], Qt::LeftButton);
  EXPECT_EQ(taps, QList<int>({1, 2}));

  taps.clear();
  VerticalTextTab column({"全部", "分组一"}, 0, [&taps](int index) { taps << index; });
  column.resize(160, 200);  // as wide as the page gives it
  column.show();
  EXPECT_EQ(column.items()[0]->height(), 36);
  // QRect's bottom() is the last row inside the rectangle, hence the extra 1. If the first item
  // starts at 0 with height 36, its bottom is 35, and a second item at 52 gives 52 - 35 - 1 = 16.
  EXPECT_EQ(column.items()[1]->geometry().top() - column.items()[0]->geometry().bottom() - 1, 16);
  QTest::mouseClick(column.items()[0], Qt::LeftButton);  // selected: nothing
  QTest::mouseClick(column.items()[1], Qt::LeftButton);
  EXPECT_EQ(taps, QList<int>({1}));

  int pageTaps = 0;
  PageLeftTab tab([&pageTaps] { ++pageTaps; }, QStringLiteral("购买"), true);
  tab.show();
  QTest::mouseClick(&tab, Qt::LeftButton);  // the selected tab reports too
  EXPECT_EQ(pageTaps, 1);

  Line line;
  line.resize(200, 10);
  // The resize asks for a height of 10, but the line keeps its single pixel.
  EXPECT_EQ(line.height(), 1);
}

}  // namespace
