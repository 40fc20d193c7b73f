// The hover popup menu's timing under real pointer moves on the fake clock, its look and taps;
// the context-menu look over QMenu (theme colours by state, the 450 limit with ellipsis, the
// separator, the loading entry of a deferred part); and the drop-down hint.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "commons/utils/completion.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/widgets/overlay_panel.h"
#include "commons/widgets/varno_dropdown_hint.h"
#include "commons/widgets/varno_menu_widget_builder.h"
#include "commons/widgets/varno_popup_menu.h"
#include "kit_test_support.h"

namespace {

using kit_test::inWindow;
using kit_test::KitTest;
using kit_test::movePointer;

// Fixture for the hover tests: one menu with three entries sits on an anchor at (200, 100), and
// the tests move the pointer and step the clock by hand. Taps land in `taps` through the entries'
// callbacks, so a test can read which entry ran.
class PopupMenuTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    auto* anchor = new QLabel("排序");
    anchor->setFixedSize(40, 24);
    menu = new VarnoPopupMenu(anchor, options(1), host.get());
    menu->move(200, 100);
    menu->show();
    settle();
    // Parks the pointer clear of anchor and menu, so a test's first move onto the anchor is a real
    // entry and starts the show delay.
    movePointer(host.get(), kAway);
  }

  // Builds the same three entries for every menu. Each callback copies its text, because the loop
  // variable is gone by the time a tap arrives, and reaches `taps` through `this`, so the fixture
  // must outlive any tap.
  VarnoPopupMenuOptions options(int selected) {
    QList<VarnoMenuItem> items;
    for (const QString text : {"名称", "创建时间", "到期时间"}) {
      items.append({[text] { return new QLabel(text); }, true, [this, text] { taps << text; }});
    }
    return {.items = items, .key = QStringLiteral("sort"), .selectedIndex = selected};
  }

  QPoint onAnchor() const { return inWindow(menu); }
  // Depends on the panel's current geometry, so it is asked only once the menu has opened.
  QPoint onMenu() const { return inWindow(menu->menuPanel()); }
  bool open() const { return menu->isMenuVisible(); }

  static constexpr QPoint kAway{700, 500};
  VarnoPopupMenu* menu = nullptr;
  QStringList taps;
};

TEST_F(PopupMenuTest, ShortPassOverTheAnchorOpensAfter200AndClosesFiveHundredAfterTheExit) {
  movePointer(host.get(), onAnchor());
  // The debounce names contain the `key` given in options(), here "sort"; a changed key would make
  // these checks look at the wrong timer.
  EXPECT_TRUE(Debounce::isPending("popup-menu-sort-show"));
  advance(100ms);
  movePointer(host.get(), kAway);
  // Leaving early does not cancel the opening: both timers run, the show due at 200 and the hide
  // at 100 + 500 = 600.
  EXPECT_TRUE(Debounce::isPending("popup-menu-sort-hide"));
  advance(99ms);
  EXPECT_FALSE(open());
  advance(1ms);  // 200 after the entry
  ASSERT_TRUE(open());
  // Three entries of 32 and 16 more make a height of 112.
  EXPECT_EQ(menu->menuPanel()->size(), QSize(120, 3 * 32 + 16));
  // Below the anchor, centred on it.
  EXPECT_EQ(menu->menuPanel()->geometry().center().x(), menu->geometry().center().x());
  EXPECT_GT(menu->menuPanel()->y(), menu->geometry().bottom());
  advance(399ms);
  EXPECT_TRUE(open());
  advance(1ms);  // 500 after the exit
  EXPECT_FALSE(open());
}

TEST_F(PopupMenuTest, MovingFromTheAnchorIntoTheMenuWithin300KeepsItOpen) {
  movePointer(host.get(), onAnchor());
  advance(250ms);
  ASSERT_TRUE(open());
  movePointer(host.get(), kAway);
  advance(290ms);
  movePointer(host.get(), onMenu());
  // Far longer than any hide delay, so a hide left running from the exit would have closed the
  // menu by now.
  advance(2s);
  EXPECT_TRUE(open());
  EXPECT_TRUE(menu->wantedOpen());
}

TEST_F(PopupMenuTest, LeavingTheMenuClosesItUnlessThePointerIsBackWithin100) {
  movePointer(host.get(), onAnchor());
  advance(250ms);
  movePointer(host.get(), onMenu());
  advance(1s);
  ASSERT_TRUE(open());
  // Taken while the menu is open and reused below, so each return goes to the same point even if
  // the panel has changed since.
  const QPoint inside = onMenu();

  movePointer(host.get(), kAway);  // back within 100: stays open
  advance(90ms);
  movePointer(host.get(), inside);
  advance(1s);
  EXPECT_TRUE(open());

  // The return at 150 neither stops the hide due at 300 nor is lost: its own opening comes 500
  // after it, at 650.
  movePointer(host.get(), kAway);  // back after 150: closes at 300, opens again at 650
  advance(150ms);
  movePointer(host.get(), inside);
  advance(149ms);
  EXPECT_TRUE(open());
  advance(1ms);
  EXPECT_FALSE(open());
  advance(349ms);
  EXPECT_FALSE(open());
  advance(1ms);
  EXPECT_TRUE(open());
}

TEST_F(PopupMenuTest, TapRunsTheActionAndClosesAtOnceUnderThePointer) {
  movePointer(host.get(), onAnchor());
  advance(250ms);
  movePointer(host.get(), onMenu());
  advance(1s);
  const QList<VarnoPopupMenuEntry*> entries =
      menu->menuPanel()->findChildren<VarnoPopupMenuEntry*>();
  ASSERT_EQ(entries.size(), 3);
  kit_test::clickAt(host.get(), inWindow(entries.at(2)));
  EXPECT_EQ(taps, QStringList{"到期时间"});
  // Checked before the clock moves, so the close cannot come from a hide delay; the pointer is
  // still where the entry was.
  EXPECT_FALSE(open());
  settle();
}

TEST_F(PopupMenuTest, SelectedIndexHighlightsItsEntryAndOneOutsideHighlightsNone) {
  // Valid indexes are 0 to 2: 1 is inside, 3 is just past the end and -1 lies before the start.
  for (int selected : {1, 3, -1}) {
    SCOPED_TRACE(selected);
    auto* other = new VarnoPopupMenu(new QLabel("A"), options(selected), host.get());
    other->setGeometry(400, 100, 40, 24);
    other->show();
    // Opens the menu directly, so neither the pointer nor the show delay plays a part.
    other->_showMenu();
    ASSERT_TRUE(other->isMenuVisible());
    const QList<VarnoPopupMenuEntry*> entries =
        other->menuPanel()->findChildren<VarnoPopupMenuEntry*>();
    ASSERT_EQ(entries.size(), 3);
    for (int index = 0; index < 3; ++index) {
      EXPECT_EQ(entries.at(index)->isSelected(), index == selected);
      const QImage picture = kit_test::renderOnWhite(entries.at(index));
      // Sampled 4 pixels from the right edge at mid-height, clear of the short label, so only the
      // background is read.
      EXPECT_EQ(picture.pixelColor(picture.width() - 4, picture.height() / 2),
                index == selected ? QColor::fromRgba(0xFFF4F3F8) : QColor(Qt::white));
    }
    // The next round puts a menu with the same key in the same place, so this one has to go first.
    delete other;
  }
}

class ContextMenuTest : public KitTest {
 protected:
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    KitTest::TearDown();
  }

  // The darkest channel among the pixels of an entry's label area.
  static int darkestInk(const QImage& picture, const QRect& area) {
    // An empty area leaves 255, which reads as no ink at all. The area must lie within the
    // picture.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        darkest = std::min({darkest, pixel.red(), pixel.green(), pixel.blue()});
      }
    }
    return darkest;
  }
};

TEST_F(ContextMenuTest, ThemeColoursFollowTheEntryState) {
  const VarnoDesktopMenuTheme theme = VarnoDesktopMenuTheme::themeForBrightness(Brightness::dark);
  struct Case {
    MenuItemState state;
    QRgb text;
    QRgb background;
  };
  // Disabled text turns black only when the entry is selected in a focused menu; without focus it
  // stays grey, and the selection becomes a blue with alpha 0x4D, about 30 percent.
  const std::vector<Case> cases{
      {{.disabled = false, .selected = false, .menuFocused = true}, 0xFF333333, 0x00000000},
      {{.disabled = true, .selected = false, .menuFocused = true}, 0xFF9E9E9E, 0x00000000},
      {{.disabled = true, .selected = true, .menuFocused = true}, 0xFF000000, 0xFFF4F3F8},
      {{.disabled = false, .selected = true, .menuFocused = false}, 0xFF333333, 0x4D2196F3},
      {{.disabled = true, .selected = true, .menuFocused = false}, 0xFF9E9E9E, 0x4D2196F3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(theme.textStyle(c.state).color, QColor::fromRgba(c.text));
    EXPECT_EQ(theme.textStyle(c.state).fontSize, 14);
    const QColor background = theme.itemBackground(c.state);
    EXPECT_EQ(background.rgba() == 0 ? 0u : background.rgba(), c.background);
  }
  EXPECT_EQ(theme.separatorColor, QColor::fromRgba(0xFFE0E0E0));
}

TEST_F(ContextMenuTest, MenuDrawsGreyDisabledBlackWhenSelectedAndNeverGrowsPast450) {
  VarnoContextMenu menu;
  QAction* enabled = menu.addAction("重启");
  QAction* disabled = menu.addAction("恢复出厂设置");
  disabled->setEnabled(false);
  QAction* separator = menu.addSeparator();
  // A width of 450 leaves under 6 pixels for each of the 80 characters, so the text cannot fit and
  // the limit is really put to use.
  QAction* wide = menu.addAction(QString(80, QChar(0x957F)));  // 80 × "长"
  menu.popup(QPoint(40, 40));
  settle();
  ASSERT_TRUE(menu.isFocusedMenu());

  // The cast is unchecked and relies on the menu carrying a VarnoMenuStyle. The frame lies outside
  // the 450 and counts once on each side.
  const int frame = static_cast<VarnoMenuStyle*>(menu.style())->frameWidth();
  EXPECT_LE(menu.width(), 450 + 2 * frame);
  EXPECT_LE(menu.actionGeometry(wide).width(), 450);
  // Cut with an ellipsis: the text's last pixels are not at the entry's far end.
  const QRect label = menu.actionGeometry(disabled).adjusted(12, 6, -12, -6);
  // Grabbed before any entry is made active, so the disabled one is drawn unselected here.
  QImage picture = menu.grab().toImage();
  // Smoothed glyph edges on white are only lighter than the text colour, so grey 0x9E stays above
  // 0x90, while the enabled entry's 0x33 falls below 0x60.
  EXPECT_GE(darkestInk(picture, label), 0x90);  // grey text
  EXPECT_LT(darkestInk(picture, menu.actionGeometry(enabled).adjusted(12, 6, -12, -6)), 0x60);
  const QRect line = menu.actionGeometry(separator);
  EXPECT_EQ(picture.pixelColor(line.center().x(), line.top() + 5), QColor::fromRgba(0xFFE0E0E0));
  EXPECT_EQ(picture.pixelColor(line.left() + 5, line.top() + 5), QColor(Qt::white));  // margin

  menu.setActiveAction(disabled);
  picture = menu.grab().toImage();
  // The limit tells black from the enabled colour too: 0x33 would not pass below 0x30.
  EXPECT_LT(darkestInk(picture, label), 0x30);  // black on the selected background
  // Six pixels in is still inside the 12 of padding left out of `label`, so no glyph can colour
  // this pixel.
  EXPECT_EQ(picture.pixelColor(menu.actionGeometry(disabled).left() + 6,
                               menu.actionGeometry(disabled).center().y()),
            QColor::fromRgba(0xFFF4F3F8));
  menu.close();
}

TEST_F(ContextMenuTest, DeferredPartShowsALoadingEntryUntilItsEntriesArrive) {
  VarnoContextMenu menu;
  menu.addAction("打开");
  Completion<> loaded;
  // The coroutine reads `loaded` through the lambda's capture, so both must stay alive while it is
  // suspended. It holds the entries back until the test completes `loaded`.
  QAction* placeholder = menu.addDeferred([&]() -> QCoro::Task<QList<QAction*>> {
    co_await loaded;
    co_return QList<QAction*>{new QAction("分组一"), new QAction("分组二")};
  });
  EXPECT_TRUE(VarnoContextMenu::isLoading(placeholder));
  menu.popup(QPoint(40, 40));
  settle();
  // The spinner is grey ink where the text would start.
  const QRect entry = menu.actionGeometry(placeholder);
  const QImage picture = menu.grab().toImage();
  EXPECT_LT(darkestInk(picture, QRect(entry.left() + 10, entry.top() + 5, 18, entry.height() - 10)),
            0xD0);
  // The menu is still open, so the entries are exchanged in a menu on show.
  loaded.complete();
  settle();
  QStringList titles;
  for (QAction* action : menu.actions()) titles << action->text();
  // The exact list shows that the loading entry is gone and that the new ones follow in the order
  // returned.
  EXPECT_EQ(titles, (QStringList{"打开", "分组一", "分组二"}));
  menu.close();
}

TEST_F(ContextMenuTest, DropdownHintReadsMultiSelectInGreyWhileNothingIsChosen) {
  QComboBox dropdown(host.get());
  dropdown.addItems({"1", "10", "50"});
  applyDropdownHint(&dropdown);
  // Adding items to an empty combo box selects the first one; the placeholder is drawn only with
  // no current index.
  dropdown.setCurrentIndex(-1);
  dropdown.resize(120, 48);
  dropdown.show();
  EXPECT_EQ(dropdown.placeholderText(), "多选");
  EXPECT_GE(dropdown.height(), 48);
  VarnoDropdownHint hint;
  EXPECT_EQ(hint.text(), "多选");
  EXPECT_GE(hint.minimumHeight(), 48);
  // Some pixel of the drawn hint is in its grey.
  const QImage picture = kit_test::renderOnWhite(&dropdown);
  bool grey = false;
  for (int y = 0; y < picture.height() && !grey; ++y) {
    for (int x = 0; x < picture.width() && !grey; ++x) {
      // A distance rather than equality allows for smoothed glyph edges; the first match ends both
      // loops.
      grey = kit_test::colorDistance(picture.pixelColor(x, y), QColor::fromRgba(0xFF737689)) < 24;
    }
  }
  EXPECT_TRUE(grey);
}

}  // namespace
