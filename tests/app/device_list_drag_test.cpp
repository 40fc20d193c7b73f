// Dragging phones into a new order on both pages of the device page's left list, with the mouse
// as the window gets it, over 300 phones of which only the rows in view are built: the list
// scrolls under a held drag (wheel turns, or the pointer resting at the view's bottom edge) and
// the phone lands where the line shows, in the real database; a drag that is lost moves nothing
// and leaves no line.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "commons/widgets/varno_style.h"
#include "database/connection/native.h"
#include "database_file.h"
#include "device_state_fixture.h"
#include "screen/device/list/devices_group_item.h"
#include "screen/device/list/devices_tree_all.h"
#include "screen/device/list/devices_tree_group.h"
#include "screen/device/list/reorder_column.h"

namespace device_state_test {
namespace {

constexpr int kPhones = 300;
constexpr int kWait = 30000;  // a hang guard only

// The mouse over one page's window: presses, moves and releases reach the window as the mouse's
// own do (the pressed widget keeps the mouse until the release), wheel turns reach the widget
// under the pointer as the window hands them on.
class Pointer {
 public:
  explicit Pointer(QWidget* page) : _page(page) {}

  void pressOn(QWidget* widget) {
    _at = widget->mapTo(_page, widget->rect().center());
    QTest::mousePress(_page->windowHandle(), Qt::LeftButton, {}, _at);
  }
  void moveTo(QPoint at) {
    _at = at;
    QTest::mouseMove(_page->windowHandle(), _at);
  }
  void release() { QTest::mouseRelease(_page->windowHandle(), Qt::LeftButton, {}, _at); }
  // One notch toward the user: the list scrolls down.
  void wheelDown() {
    QWidget* under = _page->childAt(_at);
    if (under == nullptr) under = _page;
    QWheelEvent wheel(under->mapFrom(_page, QPointF(_at)), _page->mapToGlobal(QPointF(_at)),
                      QPoint(), QPoint(0, -120), Qt::LeftButton, {}, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
  }
  QPoint at() const { return _at; }

 private:
  QWidget* _page;
  QPoint _at;
};

// The phones' ids in the order of the sort column of the database file.
QStringList savedOrder() {
  return database_file::queryRows(native::databaseFile(),
                                  "SELECT id FROM devices ORDER BY sort, id")
      .value_or(QStringList());
}

QStringList idsOf(const std::vector<Device>& devices) {
  QStringList ids;
  for (const Device& device : devices) ids << device.id.value_or(QString());
  return ids;
}

// Pixels of the drop line in what the list's view paints now: the line's colour on pixel rows
// where it runs across at least half the view (the rows' phone pictures share the colour, but
// only over a few pixels of each pixel row).
int linePixels(QScrollArea* area) {
  const QImage painted = area->viewport()->grab().toImage();
  int count = 0;
  for (int y = 0; y < painted.height(); ++y) {
    int across = 0;
    for (int x = 0; x < painted.width(); ++x) {
      if (painted.pixel(x, y) == VarnoColors::accent) ++across;
    }
    if (2 * across >= painted.width()) count += across;
  }
  return count;
}

class DeviceListDrag : public DeviceStates {
 protected:
  void SetUp() override {
    folder.openWith({});
    DeviceStates::SetUp();
    std::vector<Device> phones;
    for (int i = 1; i <= kPhones; ++i) {
      Device made = phone(QString::number(i));
      made.sort = i;
      phones.push_back(made);
    }
    store(phones);
    all = std::make_unique<DevicesTreeAll>(providers.container);
    groups = std::make_unique<DevicesTreeGroup>(providers.container);
    for (QWidget* page : {static_cast<QWidget*>(all.get()), static_cast<QWidget*>(groups.get())}) {
      page->resize(400, 600);
      page->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups->groups().size() == 1; }, kWait));
    groups->groups()[0]->tapTitle();
  }
  void TearDown() override {
    all.reset();
    groups.reset();
    DeviceStates::TearDown();
  }

  // One page's list of phones in the custom order.
  struct Page {
    const char* name;
    int tab;  // the page's own tab: only there its rows have handles
    QWidget* widget;
    std::function<ReorderColumn*()> column;
    std::function<std::vector<Device>()> devices;
  };
  std::vector<Page> pages() {
    return {{"all", 0, all.get(), [this] { return all->rowColumn(); },
             [this] { return all->devices(); }},
            {"groups", 1, groups.get(), [this] { return groups->groups()[0]->rowColumn(); },
             [this] {
               const auto items = groups->groups();
               return items.size() == 1 ? items[0]->devices() : std::vector<Device>();
             }}};
  }

  // Shows the page's tab in the custom order, scrolled to the top, and waits until the page lists
  // every phone with a handle on its second row.
  bool ready(const Page& page) {
    data().sortDeviceList(page.tab, QStringLiteral("sort"), QStringLiteral("ASC"));
    areaOf(page.widget)->verticalScrollBar()->setValue(0);
    return QTest::qWaitFor(
        [&] {
          return int(page.devices().size()) == kPhones && page.column()->handle(1) != nullptr;
        },
        kWait);
  }

  // Waits until the page lists the phones in the saved order (an earlier drop has come back).
  static bool listsSaved(const Page& page) {
    return QTest::qWaitFor([&] { return idsOf(page.devices()) == savedOrder(); }, kWait);
  }

  static QScrollArea* areaOf(QWidget* page) { return page->findChild<QScrollArea*>(); }
  // The centre of the list's view, in the page.
  static QPoint viewCentre(QWidget* page) {
    QWidget* viewport = areaOf(page)->viewport();
    return viewport->mapTo(page, viewport->rect().center());
  }

  std::unique_ptr<DevicesTreeAll> all;
  std::unique_ptr<DevicesTreeGroup> groups;
};

// The second phone is dragged while the list scrolls two screens under the held pointer, by the
// wheel or by itself with the pointer at the view's bottom edge; it stays built, the line marks
// the slot under the pointer, and the release drops it there and saves that order.
TEST_F(DeviceListDrag, AHeldDragFollowsTheScrollingListAndDropsWhereTheLineShows) {
  enum class Scroll { kWheel, kEdge };
  for (const Scroll scroll : {Scroll::kWheel, Scroll::kEdge}) {
    for (const Page& page : pages()) {
      const std::string what =
          std::string(page.name) + (scroll == Scroll::kWheel ? " by the wheel" : " at the edge");
      ASSERT_TRUE(ready(page)) << what;
      QScrollBar* bar = areaOf(page.widget)->verticalScrollBar();
      ASSERT_TRUE(listsSaved(page)) << what;
      const QStringList before = idsOf(page.devices());
      ReorderColumn* column = page.column();
      QWidget* dragged = column->row(1);
      const int screen = areaOf(page.widget)->viewport()->height();

      Pointer pointer(page.widget);
      pointer.pressOn(column->handle(1));
      pointer.moveTo(viewCentre(page.widget));
      if (scroll == Scroll::kWheel) {
        for (int turn = 0; turn < 1000 && bar->value() < 2 * screen; ++turn) pointer.wheelDown();
      } else {
        QWidget* viewport = areaOf(page.widget)->viewport();
        pointer.moveTo(viewport->mapTo(page.widget, QPoint(150, viewport->height() - 4)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 2 * screen; }, kWait)) << what;
        // Back to the middle: the list stops there.
        pointer.moveTo(viewCentre(page.widget));
      }
      ASSERT_GE(bar->value(), 2 * screen) << what;

      // Far out of view, the dragged row is still the one the mouse holds.
      EXPECT_EQ(column->row(1), dragged) << what;
      const int line = column->dropLine();
      EXPECT_EQ(line, column->slotAt(column->mapFrom(page.widget, pointer.at()).y())) << what;
      ASSERT_GT(line, 2) << what;
      EXPECT_GT(linePixels(areaOf(page.widget)), 0) << what;

      pointer.release();
      EXPECT_EQ(column->dropLine(), -1) << what;
      QStringList expected = before;
      expected.move(1, line - 1);
      EXPECT_TRUE(QTest::qWaitFor([&] { return savedOrder() == expected; }, kWait))
          << what << ": " << savedOrder().mid(0, line + 1).join(',').toStdString();
      EXPECT_TRUE(QTest::qWaitFor([&] { return idsOf(page.devices()) == expected; }, kWait))
          << what;
      EXPECT_TRUE(data().state().deviceReordered) << what;
    }
  }
}

// A drag lost before its release (Escape, the pointer let go outside the list, the window losing
// the focus) moves nothing, and its line goes at once; a drag after it works as ever.
TEST_F(DeviceListDrag, ALostDragMovesNothingAndLeavesNoLine) {
  struct Case {
    const char* what;
    std::function<void(QWidget* page, Pointer& pointer)> lose;
  };
  QWidget other;
  const std::vector<Case> cases{
      {"escape",
       [](QWidget* page, Pointer&) { QTest::keyClick(page->windowHandle(), Qt::Key_Escape); }},
      {"released outside",
       [](QWidget*, Pointer& pointer) {
         // Over the page's header, above the list's view.
         pointer.moveTo(QPoint(150, 10));
       }},
      {"focus lost",
       [&other](QWidget*, Pointer&) {
         other.resize(100, 100);
         other.show();
         other.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
       }},
  };
  for (const Page& page : pages()) {
    ASSERT_TRUE(ready(page)) << page.name;
    ASSERT_TRUE(listsSaved(page)) << page.name;
    const QStringList before = idsOf(page.devices());
    ReorderColumn* column = page.column();
    for (const Case& c : cases) {
      const std::string what = std::string(page.name) + ", " + c.what;
      page.widget->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(page.widget)) << what;
      Pointer pointer(page.widget);
      pointer.pressOn(column->handle(1));
      pointer.moveTo(viewCentre(page.widget));
      ASSERT_GT(column->dropLine(), 2) << what;
      ASSERT_GT(linePixels(areaOf(page.widget)), 0) << what;

      c.lose(page.widget, pointer);
      EXPECT_EQ(column->dropLine(), -1) << what;
      pointer.release();
      EXPECT_FALSE(column->dragging()) << what;
      EXPECT_EQ(column->dropLine(), -1) << what;
      EXPECT_EQ(linePixels(areaOf(page.widget)), 0) << what;
      other.hide();
    }
    // Nothing was saved: a drag after them lands, and its write is the only one.
    Pointer pointer(page.widget);
    pointer.pressOn(column->handle(0));
    pointer.moveTo(column->handle(3)->mapTo(page.widget, column->handle(3)->rect().center()));
    const int line = column->dropLine();
    ASSERT_GT(line, 1) << page.name;
    pointer.release();
    QStringList expected = before;
    expected.move(0, line - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return savedOrder() == expected; }, kWait))
        << page.name << ": " << savedOrder().mid(0, 5).join(',').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return idsOf(page.devices()) == expected; }, kWait))
        << page.name;
  }
}

}  // namespace
}  // namespace device_state_test
