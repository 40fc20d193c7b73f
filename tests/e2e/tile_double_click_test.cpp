// Road: with the main window in the screen's top-left corner, a user double-clicks the first tile
// of the control area. The first click opens the phone's control window in the same corner, over
// the tile, and the second click lands in that window: the phone gets no touch from it. A click
// in the window once a double click's time has passed is a touch as ever.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <algorithm>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "control/picture_area.h"
#include "e2e_ui.h"
#include "e2e_world.h"

namespace e2e {
namespace {

const QStringList kGroupPhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};

// The actions of the touches the pod journaled after its first `since` entries (0 down, 1 up),
// whichever stack the phone streams from.
std::vector<int> touchesSince(const World& world, const std::string& pod, std::size_t since) {
  std::vector<int> actions;
  const std::vector<Json> entries = world.journal();
  for (std::size_t i = since; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    if (entry["pod"] == pod && (entry["op"] == 3 || entry["op"] == "sendTouchEvent")) {
      actions.push_back(entry["args"].value("action", -1));
    }
  }
  return actions;
}

// Whether the pod journaled a key after its first `since` entries.
bool keySince(const World& world, const std::string& pod, std::size_t since) {
  const std::vector<Json> entries = world.journal();
  for (std::size_t i = since; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    if (entry["pod"] == pod && (entry["op"] == 4 || entry["op"] == "sendKeyEvent")) return true;
  }
  return false;
}

// The window the window system gives a pointer event at the point: a control window lies over
// the main window (it was shown or raised last).
QWindow* windowUnder(QPoint global) {
  for (CDialogLumoForm* control : ui::controlWindows()) {
    if (control->frameGeometry().contains(global)) return control->windowHandle();
  }
  return World::get().frame()->windowHandle();
}

// One left-button event at the point, delivered as the window system delivers it: to the
// window under the pointer, with the time stamp of the user's hand (Qt makes a double click of
// two presses close in time and place, whichever window each lands in).
void handAt(QPoint global, QEvent::Type type, int timestamp) {
  QWindow* window = windowUnder(global);
  const bool press = type == QEvent::MouseButtonPress;
  qt_handleMouseEvent(window, window->mapFromGlobal(QPointF(global)), QPointF(global),
                      press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type, Qt::NoModifier,
                      timestamp);
  QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, timestamp);
}

class TileDoubleClickRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::useDesktopScreen(); }
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(TileDoubleClickRoad, TheSecondClickOfTheDoubleClickThatOpenedTheWindowIsNoTouch) {
  World& world = World::get();
  QWidget* frame = world.frame();
  ASSERT_TRUE(ui::logInAndPlaceGroup(kDemoAccount, "直播"));
  frame->move(frame->screen()->availableGeometry().topLeft());
  ASSERT_TRUE(ui::waitFor([&] { return frame->frameGeometry().topLeft() == QPoint(0, 0); }));

  // The first tile of the grid, once its phone streams.
  QWidget* tile = nullptr;
  QString phone;
  ASSERT_TRUE(ui::waitFor([&] {
    QList<QWidget*> shown = ui::tiles();
    if (shown.size() < kGroupPhones.size()) return false;
    tile = *std::min_element(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) {
      const QPoint pa = a->mapToGlobal(QPoint(0, 0));
      const QPoint pb = b->mapToGlobal(QPoint(0, 0));
      return std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x());
    });
    const qint64 texture = ui::tileTexture(tile);
    for (const QString& name : kGroupPhones) {
      if (texture != -1 && world.textureOf(name) == texture) phone = name;
    }
    return !phone.isEmpty();
  })) << "the first tile shows no streaming phone";
  const std::optional<std::string> pod = world.podOf(phone);
  ASSERT_TRUE(pod);
  ASSERT_EQ(world.controlWindowOf(phone), nullptr);
  // The placing has ended: its loading box, over the whole window while it fades out, is gone.
  ASSERT_TRUE(ui::waitFor([] {
    for (const QString& text : ui::loadingBoxes()) {
      if (text.startsWith(QStringLiteral("首次加载的设备"))) return false;
    }
    return true;
  })) << "the placing's loading box stays";

  // A user whose desktop allows a slow double click.
  QStyleHints* hints = QGuiApplication::styleHints();
  const int interval = hints->mouseDoubleClickInterval();
  hints->setMouseDoubleClickInterval(5000);
  const std::size_t since = world.journal().size();

  // The first click, on the tile in the main window, opens the phone's window over it.
  const QPoint point = tile->mapToGlobal(tile->rect().center());
  // Well after the road's last click, so that the first click makes no double click with it.
  const int start = QTest::lastMouseTimestamp + 10000;
  handAt(point, QEvent::MouseButtonPress, start);
  handAt(point, QEvent::MouseButtonRelease, start + 60);
  CDialogLumoForm* window = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    window = world.controlWindowOf(phone);
    return window != nullptr && window->isVisible();
  })) << "no control window for "
      << phone.toStdString();
  ASSERT_EQ(window->frameGeometry().topLeft(), QPoint(0, 0));
  const QRect picture(window->picture_area()->mapToGlobal(QPoint(0, 0)), window->picture_size());
  ASSERT_TRUE(picture.contains(point)) << "the window does not lie over the tile's centre";

  // The second click of the double click lands in the window. The hold judges the time stamps
  // the road gives the events, so however long this loaded machine took between showing the
  // window and this step, the second press lies within the interval the road set.
  ASSERT_TRUE(window->holds_press_at(start + 200));
  handAt(point, QEvent::MouseButtonPress, start + 200);
  handAt(point, QEvent::MouseButtonRelease, start + 260);
  hints->setMouseDoubleClickInterval(interval);

  // Later, a click in the window is a touch: the only one the phone got. The home key pressed
  // after it shows when the phone has had everything before it.
  ASSERT_TRUE(ui::waitFor([&] { return !window->holds_clicks(); }));
  const QPoint later = point + QPoint(-20, 30);
  ASSERT_TRUE(picture.contains(later));
  handAt(later, QEvent::MouseButtonPress, start + 6000);
  handAt(later, QEvent::MouseButtonRelease, start + 6060);
  const std::size_t beforeKey = world.journal().size();
  CImageButton* home = window->button(CDialogLumoForm::kHomeButton);
  const QPoint onHome = home->mapToGlobal(home->rect().center());
  handAt(onHome, QEvent::MouseButtonPress, start + 7000);
  handAt(onHome, QEvent::MouseButtonRelease, start + 7060);
  ASSERT_TRUE(ui::waitFor([&] { return keySince(world, *pod, beforeKey); }))
      << "the home key never reached the phone";
  EXPECT_EQ(touchesSince(world, *pod, since), (std::vector<int>{0, 1}))
      << "not the one touch of the later click";
}

}  // namespace
}  // namespace e2e
