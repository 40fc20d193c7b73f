// The menu bar under real pointer moves on the fake clock: submenus open 30 ms after the pointer
// reaches an item, where the placement rules put them, and close 200 ms after the pointer has
// left the branch; nested submenus, taps, disposal and the tap mode.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "commons/utils/varno_orrin_menu_bar/lib/orrin_menu_bar.h"
#include "kit_test_support.h"

namespace {

using kit_test::clickAt;
using kit_test::inWindow;
using kit_test::KitTest;
using kit_test::movePointer;

// Inside the 800x600 host but at its lower left, clear of the bars and submenus, so moving here
// leaves them without leaving the window.
constexpr QPoint kAway{20, 580};

// Tests build an item tree, place a bar in the host and then alternate pointer moves with clock
// steps. Submenus are looked up through the bar's first widget, and leaf actions add their title
// to the tap list.
class MenuBarTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Starts each test with the pointer off the bar, so the first move onto an item really enters
    // it.
    movePointer(host.get(), kAway);
  }

  void TearDown() override {
    // A popup menu can still be open when a test ends, as in the tap mode test; it must close
    // before the host is destroyed.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    KitTest::TearDown();
  }

  // The title is captured by value because the action runs long after this call has returned.
  OrrinMenuItemPtr leaf(const QString& title) {
    return OrrinMenuItem::create(title, {.onTap = [this, title] { taps << title; }});
  }

  // Tests rely on this order: the first item has two nested branches followed by the childless 重启,
  // and the second item has no children at all.
  QList<OrrinMenuItemPtr> manageItems() {
    auto authorise = OrrinMenuItem::create(
        "授权", {.children = {leaf("授权云手机"), leaf("授权中"), leaf("授权历史")}});
    auto transfer =
        OrrinMenuItem::create("转移", {.children = {leaf("转移云手机"), leaf("转移记录")}});
    return {OrrinMenuItem::create("云手机管理", {.children = {authorise, transfer, leaf("重启")}}),
            leaf("分组")};
  }

  // The host owns the bar as its parent. Settling delivers the events posted by showing it before
  // any position is read.
  OrrinMenuBar* placeBar(QList<OrrinMenuItemPtr> items, QPoint at, int width,
                         OrrinMenuBarMode mode = OrrinMenuBarMode::hover) {
    auto* bar = new OrrinMenuBar(std::move(items), width, mode, host.get());
    bar->move(at);
    bar->show();
    settle();
    return bar;
  }

  // Rests the pointer on the bar's first item until its submenu is due, and returns it.
  OrrinSubmenu* hoverFirstItem(OrrinMenuBar* bar, const OrrinMenuItemPtr& top) {
    movePointer(host.get(), inWindow(bar->menuWidgets().first()));
    advance(30ms);
    return submenu(bar, top);
  }

  // Also finds nested submenus: the first top-level widget answers for its whole branch. Gives
  // null when the item's submenu is not open.
  static OrrinSubmenu* submenu(OrrinMenuBar* bar, const OrrinMenuItemPtr& item) {
    return bar->menuWidgets().first()->submenuOf(item.get());
  }

  // Gives null when no entry has the title.
  static ButtonItemWidget* entry(OrrinSubmenu* menu, const QString& title) {
    for (ButtonItemWidget* candidate : menu->entries()) {
      if (candidate->item()->title() == title) return candidate;
    }
    return nullptr;
  }

  QStringList taps;
};

TEST_F(MenuBarTest, SubmenuOpensThirtyMillisecondsLaterRightUnderTheItem) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  const OrrinMenuItemPtr& top = items.first();
  movePointer(host.get(), inWindow(bar->menuWidgets().first()));
  // Stepping 29 ms and then 1 ms pins the delay from both sides: not earlier, and not later than
  // 30.
  advance(29ms);
  EXPECT_EQ(submenu(bar, top), nullptr);
  advance(1ms);
  OrrinSubmenu* open = submenu(bar, top);
  ASSERT_NE(open, nullptr);
  const QPoint position = top->_position();
  EXPECT_EQ(position, inWindow(bar->menuWidgets().first(), QPoint(0, 0)));
  EXPECT_EQ(open->pos(), position + QPoint(0, 31));  // one above the item's bottom
  EXPECT_GE(open->width(), 150);
  EXPECT_EQ(open->height(), 3 * OrrinSubmenu::entryHeight + 16);  // its natural height
  EXPECT_TRUE(open->isVisible());
}

TEST_F(MenuBarTest, BranchStaysOpenUnderThePointerAndClosesTwoHundredAfterItLeaves) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  OrrinSubmenu* first = hoverFirstItem(bar, items.first());
  ASSERT_NE(first, nullptr);
  movePointer(host.get(), inWindow(entry(first, "重启")));
  // Five times the closing delay, so a close left over from leaving the bar item would show up
  // here.
  advance(1s);
  ASSERT_EQ(submenu(bar, items.first()), first);

  movePointer(host.get(), kAway);
  advance(199ms);
  EXPECT_NE(submenu(bar, items.first()), nullptr);
  advance(1ms);
  EXPECT_EQ(submenu(bar, items.first()), nullptr);
  EXPECT_TRUE(bar->menuWidgets().first()->openSubmenus().isEmpty());
}

TEST_F(MenuBarTest, NestedSubmenuOpensToTheRightAndTheWholeBranchClosesTogether) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  OrrinSubmenu* first = hoverFirstItem(bar, items.first());
  ASSERT_NE(first, nullptr);
  ButtonItemWidget* authorise = entry(first, "授权");
  movePointer(host.get(), inWindow(authorise));
  advance(29ms);
  const OrrinMenuItemPtr& nestedItem = items.first()->children().first();
  EXPECT_EQ(submenu(bar, nestedItem), nullptr);
  advance(1ms);
  OrrinSubmenu* nested = submenu(bar, nestedItem);
  ASSERT_NE(nested, nullptr);
  const QPoint position = nestedItem->_position();
  EXPECT_EQ(position, inWindow(authorise->row(), QPoint(0, 0)));
  // Starts 15 to the right of the entry's row and 11 above its top.
  EXPECT_EQ(nested->pos(), position + QPoint(nestedItem->_size().width() + 15, -1 - 10));

  // Over the gap into the nested submenu: both stay.
  movePointer(host.get(), inWindow(entry(nested, "授权中")));
  advance(1s);
  EXPECT_EQ(submenu(bar, items.first()), first);
  EXPECT_EQ(submenu(bar, nestedItem), nested);

  // Back over a sibling without children: the nested one closes, the first stays.
  movePointer(host.get(), inWindow(entry(first, "重启")));
  // The closing delay applies to the nested level alone, since the pointer is still inside the
  // first submenu.
  advance(200ms);
  EXPECT_EQ(submenu(bar, nestedItem), nullptr);
  EXPECT_EQ(submenu(bar, items.first()), first);

  movePointer(host.get(), kAway);
  advance(200ms);
  EXPECT_TRUE(bar->menuWidgets().first()->openSubmenus().isEmpty());
}

TEST_F(MenuBarTest, ItemNearTheRightEdgeOpensAlignedToTheWindowsRightEdge) {
  auto items = manageItems();
  // The item spans x 700 to 799. A submenu at least 150 wide would reach 850 if it started at the
  // item's left, so it has to align right instead.
  auto* bar = placeBar({items.first()}, QPoint(host->width() - 100, 60), 100);
  OrrinSubmenu* open = hoverFirstItem(bar, items.first());
  ASSERT_NE(open, nullptr);
  // QRect's right() is x + width - 1, so touching the edge of an 800 wide host reads 799.
  EXPECT_EQ(open->geometry().right(), host->width() - 1);
  EXPECT_EQ(open->y(), items.first()->_position().y() + 31);
}

TEST_F(MenuBarTest, PlacementRulesNearTheEdges) {
  using P = SubmenuPlacement;
  // The expected values read as left, top, right and bottom, an empty one being unset; right and
  // bottom are distances from the window's far edges. For a nested entry at x 300, width 120, left
  // is 300 + 120 + 15 = 435 and top is 100 - 11 = 89. At x 600 the same sum is 735, too far right
  // for the submenu, so right is 800 - 600 = 200.
  struct Case {
    QPoint position;
    int width;
    int children;
    bool topLevel;
    P expected;
  };
  const int W = 800;
  const int H = 600;
  const std::vector<Case> cases{
      {{100, 60}, 80, 3, true, P{100, 91, {}, {}}},     {{700, 60}, 80, 3, true, P{{}, 91, 0, {}}},
      {{100, 500}, 80, 3, true, P{100, {}, {}, 0}},      // 531 + 129 > 600
      {{300, 100}, 120, 3, false, P{435, 89, {}, {}}},   // to the right
      {{600, 100}, 120, 3, false, P{{}, 89, 200, {}}},   // to the left of the entry
      {{100, 100}, 700, 3, false, P{0, 129, {}, {}}},    // no room on either side
      {{10, 100}, 790, 3, false, P{20, 129, {}, {}}},    // ... starting within 15
      {{300, 550}, 120, 3, false, P{435, 539, {}, {}}},  // a nested one keeps its top
  };
  for (const Case& c : cases) {
    // Names the failing case by its position: (300, 100) shows as 300100.
    SCOPED_TRACE(c.position.x() * 1000 + c.position.y());
    EXPECT_EQ(MenuWidget::placeSubmenu(W, H, c.position, c.width, c.children, c.topLevel),
              c.expected);
  }
}

TEST_F(MenuBarTest, MoreThanTenEntriesMakeA330HighScrollingSubmenu) {
  QList<OrrinMenuItemPtr> many;
  // Eleven is the smallest count above the limit of ten.
  for (int index = 0; index < 11; ++index) many.append(leaf(QStringLiteral("分组%1").arg(index)));
  auto top = OrrinMenuItem::create("移动到分组", {.children = many});
  auto* bar = placeBar({top}, QPoint(100, 20), 200);
  OrrinSubmenu* open = hoverFirstItem(bar, top);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->height(), 330);
  // Lets posted layout events run before the scroll range is read.
  settle();
  EXPECT_GT(open->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(MenuBarTest, HoveringAgainOpensNoSecondCopyAndGoingBackToTheItemReopensLater) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  MenuWidget* item = bar->menuWidgets().first();
  // Five moves across the item, from 2 left of its centre to 2 right, each followed by more than
  // the 30 ms opening delay. Every one of them could open another copy.
  for (int step = 0; step < 5; ++step) {
    movePointer(host.get(), inWindow(item, item->rect().center() + QPoint(step - 2, 0)));
    advance(40ms);
  }
  EXPECT_EQ(item->openSubmenus().size(), 1);
  EXPECT_EQ(host->findChildren<OrrinSubmenu*>().size(), 1);

  movePointer(host.get(), inWindow(entry(submenu(bar, items.first()), "重启")));
  advance(300ms);
  // Returning to the item does not hold the branch open, so it still closes 200 ms after the
  // pointer left the entry, even with the pointer resting on the item. Only a further move, below,
  // starts the 30 ms opening again.
  movePointer(host.get(), inWindow(item));  // back onto the item: no key is added
  advance(199ms);
  EXPECT_EQ(item->openSubmenus().size(), 1);
  advance(1ms);
  EXPECT_TRUE(item->openSubmenus().isEmpty());
  movePointer(host.get(), inWindow(item) + QPoint(1, 0));
  advance(30ms);
  EXPECT_EQ(item->openSubmenus().size(), 1);
}

TEST_F(MenuBarTest, PressingAnEntryRunsItsActionAndClosesTheBranch200Later) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  ButtonItemWidget* restart = entry(hoverFirstItem(bar, items.first()), "重启");
  movePointer(host.get(), inWindow(restart));
  clickAt(host.get(), inWindow(restart));
  EXPECT_EQ(taps, QStringList{"重启"});
  // The pointer has not moved since the press, so the close runs although it still rests on the
  // entry.
  advance(199ms);
  EXPECT_NE(submenu(bar, items.first()), nullptr);
  advance(1ms);
  EXPECT_EQ(submenu(bar, items.first()), nullptr);

  // Moving over the menu after the press keeps it.
  restart = entry(hoverFirstItem(bar, items.first()), "重启");
  movePointer(host.get(), inWindow(restart));
  clickAt(host.get(), inWindow(restart));
  advance(100ms);
  // Comes 100 ms into the 200 ms wait, which cancels the pending close.
  movePointer(host.get(), inWindow(restart) + QPoint(2, 0));
  advance(1s);
  EXPECT_NE(submenu(bar, items.first()), nullptr);
  EXPECT_EQ(taps, (QStringList{"重启", "重启"}));
}

TEST_F(MenuBarTest, ItemWithoutChildrenOpensNothingOnHoverAndRunsItsTapAction) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  // The second item, 分组, has no children.
  MenuWidget* group = bar->menuWidgets().at(1);
  movePointer(host.get(), inWindow(group));
  advance(1s);
  EXPECT_TRUE(host->findChildren<OrrinSubmenu*>().isEmpty());
  clickAt(host.get(), inWindow(group));
  EXPECT_EQ(taps, QStringList{"分组"});
}

TEST_F(MenuBarTest, DisposalClosesEverySubmenuAndIgnoresLaterOpenings) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300);
  movePointer(host.get(), inWindow(bar->menuWidgets().first()));
  advance(30ms);
  // Leaves an opening pending when the bar is deleted. The 1 s step at the end would run it if
  // disposal had not dropped it.
  movePointer(host.get(), inWindow(bar->menuWidgets().first()) + QPoint(1, 0));  // one more due
  ASSERT_EQ(host->findChildren<OrrinSubmenu*>().size(), 1);
  delete bar;
  // Submenus may go by deferred delete, so they are counted after settling.
  settle();
  EXPECT_TRUE(host->findChildren<OrrinSubmenu*>().isEmpty());
  advance(1s);
  EXPECT_TRUE(host->findChildren<OrrinSubmenu*>().isEmpty());
}

TEST_F(MenuBarTest, TapModeOpensPopupMenusLevelByLevel) {
  auto items = manageItems();
  auto* bar = placeBar(items, QPoint(100, 60), 300, OrrinMenuBarMode::tap);
  MenuWidget* item = bar->menuWidgets().first();
  item->openMenu();  // as a tap does
  EXPECT_TRUE(host->findChildren<OrrinSubmenu*>().isEmpty());
  QMenu* menu = item->tappedMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"授权", "转移", "重启"}));
  // Choosing an entry with children leads to a new popup for the next level. It is looked for only
  // after the first menu has closed and posted events have run.
  menu->actions().at(0)->trigger();
  menu->close();
  settle();
  ASSERT_NE(item->tappedMenu(), nullptr);
  // The next level has to be a menu of its own, not the first one refilled.
  ASSERT_NE(item->tappedMenu(), menu);
  titles.clear();
  for (QAction* action : item->tappedMenu()->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"授权云手机", "授权中", "授权历史"}));
  // Index 1 is 授权中, a leaf, so this choice runs its tap action instead of opening a further level.
  item->tappedMenu()->actions().at(1)->trigger();
  EXPECT_EQ(taps, QStringList{"授权中"});
}

}  // namespace
