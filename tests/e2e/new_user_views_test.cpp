// Roads of what a new user of the demo sees first: the groups tab with the default group first
// and only the named groups offering rename, removal and a drag handle; the login-event log
// showing the road's own log-in as "登录" and finding it with its "登录" filter; the trusted
// devices with relative times; the exchange history with every column filled; the goods'
// pictures. Each case runs in a process of its own (one main window a process).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"

namespace e2e {
namespace {

constexpr int kPurchasePage = 1;
const QStringList kNamedGroups = {"工作室", "账号养护", "挂机", "直播"};

class NewUserRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    World& world = World::get();
    ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));
  }
  static void TearDownTestSuite() { World::stop(); }
};

// Widgets in the order a user reads them: top to bottom, then left to right.
QList<QWidget*> inReadingOrder(QList<QWidget*> widgets) {
  std::sort(widgets.begin(), widgets.end(), [](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return widgets;
}

// The groups of the groups tab, as their titles read, in the order shown.
QStringList groupsShown() {
  QStringList names;
  for (QWidget* group : inReadingOrder(ui::shown("DevicesGroupItem"))) {
    const QList<QWidget*> titles = ui::shown("GroupTitle", group);
    if (!titles.isEmpty()) names << titles.front()->toolTip();
  }
  return names;
}

// The drag handles a group's header shows (the grip a user takes it by).
int dragHandles(QWidget* group) {
  int handles = 0;
  for (QWidget* label : ui::shown("QLabel", group)) {
    if (label->cursor().shape() == Qt::OpenHandCursor) ++handles;
  }
  return handles;
}

// The entries of the menu a right click on the group's header opens; the menu is closed again.
QStringList menuOf(const QString& group) {
  road_steps::rightClick(ui::groupItem(group));
  QMenu* menu = road_steps::waitForMenu("批量复制ID");
  if (menu == nullptr) return {};
  QStringList entries;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) entries << action->text();
  }
  menu->close();
  ui::waitFor([&] { return ui::shown("QMenu").isEmpty(); });
  return entries;
}

// Picks an order from the groups tab's sort menu, which opens while the pointer rests on it.
bool chooseGroupOrder(const QString& order) {
  QWidget* tree = ui::waitForShown("DevicesTreeGroup");
  const QList<QWidget*> menus = tree ? ui::shown("VarnoPopupMenu", tree) : QList<QWidget*>();
  if (menus.isEmpty()) return false;
  QWidget* anchor = menus.front();
  const QPointF at = anchor->rect().center();
  QEnterEvent enter(at, anchor->mapTo(anchor->window(), at), anchor->mapToGlobal(at));
  QApplication::sendEvent(anchor, &enter);
  QWidget* entry = nullptr;
  ui::waitFor([&] {
    for (QWidget* candidate : ui::shown("VarnoPopupMenuEntry")) {
      for (QLabel* label : candidate->findChildren<QLabel*>()) {
        if (label->text() == order) entry = candidate;
      }
    }
    return entry != nullptr;
  });
  if (entry == nullptr) return false;
  ui::click(entry);
  return true;
}

// The texts of a table's rows as its cells show them; a cell drawn by a widget of its own (a
// pill) reads "(drawn)".
QList<QStringList> rowsOf(QTableView* table) {
  QList<QStringList> rows;
  const QAbstractItemModel* model = table ? table->model() : nullptr;
  if (model == nullptr) return rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      QString text = model->data(index, Qt::DisplayRole).toString();
      if (text.isEmpty() && table->indexWidget(index) != nullptr) text = "(drawn)";
      cells << text;
    }
    rows << cells;
  }
  return rows;
}

QTableView* tableIn(QWidget* page) {
  return qobject_cast<QTableView*>(page ? ui::waitForShown("QTableView", {}, page) : nullptr);
}

QString labelText(const QString& objectName, QWidget* root) {
  QWidget* label = ui::shownNamed(objectName, root, "QLabel");
  return label ? label->property("text").toString() : QString();
}

// Whether the widget paints a picture: some pixel in a strong colour (the pictures served are
// coloured tiles; an image that did not load leaves the widget empty).
bool paintsAPicture(QWidget* widget) {
  const QImage painted = ui::picture(widget).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) {
      const QColor colour = painted.pixelColor(x, y);
      if (colour.alpha() > 200 && colour.hsvSaturation() > 120) return true;
    }
  }
  return false;
}

// Logs in and opens the purchase screen's tab (0 购买, 2 兑换).
QWidget* openPurchaseTab(int index) {
  if (!ui::logInWithPassword(kDemoAccount) || !road_steps::showHomePage(kPurchasePage)) {
    return nullptr;
  }
  QWidget* screen = ui::waitForShown("QWidget", "PurchaseScreen");
  QWidget* strip = screen ? ui::waitForShown("VerticalTextTab", {}, screen) : nullptr;
  if (strip == nullptr) return nullptr;
  const QList<QWidget*> tabs = inReadingOrder(ui::shown("TabItem", strip));
  if (index >= tabs.size()) return nullptr;
  if (index > 0) ui::click(tabs[index]);
  return screen;
}

TEST_F(NewUserRoads, TheGroupsTabListsTheDefaultGroupFirstAndOnlyTheNamedGroupsCanBeEdited) {
  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));
  ui::openDeviceTab(1);
  ASSERT_TRUE(ui::waitFor([] { return groupsShown().size() == kNamedGroups.size() + 1; }))
      << ui::joined(groupsShown());
  EXPECT_EQ(groupsShown().front(), "默认分组") << ui::joined(groupsShown());

  // In the custom order the named groups can be dragged by their handle; the default group
  // has none and keeps its place.
  ASSERT_TRUE(chooseGroupOrder("自定义排序"));
  ASSERT_TRUE(ui::waitFor([] {
    for (const QString& name : kNamedGroups) {
      if (dragHandles(ui::groupItem(name)) != 1) return false;
    }
    return true;
  })) << "the named groups show no drag handle";
  EXPECT_EQ(dragHandles(ui::groupItem("默认分组")), 0);
  EXPECT_EQ(groupsShown().front(), "默认分组") << ui::joined(groupsShown());

  // Its menu offers only the copy of the ids; the named groups' add rename and removal.
  const QStringList defaultMenu = menuOf("默认分组");
  EXPECT_EQ(defaultMenu, QStringList{"批量复制ID"}) << ui::joined(defaultMenu);
  for (const QString& name : kNamedGroups) {
    const QStringList entries = menuOf(name);
    EXPECT_TRUE(entries.contains("删除分组") && entries.contains("修改分组名称"))
        << name.toStdString() << ": " << ui::joined(entries);
  }
}

TEST_F(NewUserRoads, TheLoginEventLogShowsTheRoadsLogInAndItsFilterFindsIt) {
  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));
  ASSERT_TRUE(road_steps::showUserPage());
  QWidget* tab = ui::waitForShown("PageLeftTab", "tab2");
  ASSERT_NE(tab, nullptr);
  ui::click(tab);
  QWidget* page = ui::waitForShown("QWidget", "LogEventsPage");
  QTableView* table = tableIn(page);
  ASSERT_NE(table, nullptr);

  // The newest event is this road's log-in, from loopback; the page holds log-outs as well.
  ASSERT_TRUE(ui::waitFor([&] { return !rowsOf(table).isEmpty(); }));
  QList<QStringList> rows = rowsOf(table);
  EXPECT_EQ(rows.front().value(0), "登录") << rows.front().join(" | ").toStdString();
  EXPECT_EQ(rows.front().value(1), "127.0.0.1");
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                          [](const QStringList& row) { return row.value(0) == "登出"; }));

  // "事件类型" set to "登录" and "搜索": only log-ins, this one first.
  auto* type = qobject_cast<QComboBox*>(ui::shownNamed("loginType", page, "QComboBox"));
  ASSERT_NE(type, nullptr);
  type->setFocus();
  QTest::keyClick(type, Qt::Key_Down);
  ASSERT_EQ(type->currentText(), "登录");
  QWidget* search = ui::shownNamed("search", page);
  ASSERT_NE(search, nullptr);
  ui::click(search);
  ASSERT_TRUE(ui::waitFor([&] {
    rows = rowsOf(table);
    return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](const QStringList& row) {
      return row.value(0) == "登录";
    });
  })) << "the filter listed other events";
  EXPECT_EQ(rows.front().value(1), "127.0.0.1");
}

TEST_F(NewUserRoads, TheTrustedDevicesShowWhenThisMachineWasActiveAsRelativeTimes) {
  // The account with second verification on has the page "设备管理".
  ASSERT_TRUE(ui::logInWithPassword(kSecondAccount));
  ASSERT_TRUE(road_steps::showUserPage());
  QWidget* tab = ui::waitForShown("PageLeftTab", "tab3");
  ASSERT_NE(tab, nullptr);
  ui::click(tab);
  QWidget* page = ui::waitForShown("QWidget", "HostsManagement");
  ASSERT_NE(page, nullptr);

  // This machine, logged in just now: its last activity, its first log-in and its activity of
  // the last seven days (this log-in) all read "刚刚".
  EXPECT_TRUE(ui::waitFor([&] { return labelText("lastActivity", page).startsWith("刚刚 "); }))
      << labelText("lastActivity", page).toStdString();
  EXPECT_TRUE(ui::waitFor([&] { return labelText("firstLogin", page) == "首次登录: 刚刚"; }))
      << labelText("firstLogin", page).toStdString();
  EXPECT_TRUE(ui::waitFor([&] { return labelText("activityTime", page) == "刚刚"; }))
      << labelText("activityTime", page).toStdString();
}

TEST_F(NewUserRoads, TheGoodsPicturesLoadAndTheExchangeHistoryHasNoEmptyColumn) {
  QWidget* screen = openPurchaseTab(0);
  ASSERT_NE(screen, nullptr);
  // The phone line's icon, the two features and the game of the version chosen.
  ASSERT_TRUE(ui::waitFor([&] { return ui::shown("NetworkImage", screen).size() >= 4; }))
      << ui::shown("NetworkImage", screen).size() << " pictures on the page";
  for (QWidget* picture : ui::shown("NetworkImage", screen)) {
    EXPECT_TRUE(ui::waitFor([picture] { return paintsAPicture(picture); }))
        << "a picture of the page stayed empty: "
        << picture->parentWidget()->metaObject()->className();
  }

  // "兑换管理" → "兑换记录": the seeded redemption, every column filled.
  const QList<QWidget*> tabs =
      inReadingOrder(ui::shown("TabItem", ui::waitForShown("VerticalTextTab", {}, screen)));
  ASSERT_GE(tabs.size(), 3);
  ui::click(tabs[2]);
  QWidget* exchange = ui::waitForShown("ExchangeDevice");
  ASSERT_NE(exchange, nullptr);
  const QList<QWidget*> pages =
      inReadingOrder(ui::shown("TabItem", ui::waitForShown("TextTab", {}, exchange)));
  ASSERT_GE(pages.size(), 3);
  ui::click(pages[2]);
  QTableView* table = tableIn(ui::waitForShown("QWidget", "exchangeHistory"));
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(ui::waitFor([&] { return !rowsOf(table).isEmpty(); }));
  for (const QStringList& row : rowsOf(table)) {
    EXPECT_FALSE(row.contains(QString())) << row.join(" | ").toStdString();
  }
}

}  // namespace
}  // namespace e2e
