// Road: from the device page a user opens a phone's control window by clicking its tile, then
// taps the phone's screen, types Latin text, commits Chinese text through the input method and
// presses a side button; the pod simulator's journal shows each reaching the phone, the tap at
// the point of the picture that was clicked.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "control/picture_area.h"
#include "e2e_ui.h"
#include "e2e_world.h"

namespace e2e {
namespace {

const QString kPhone = QStringLiteral("直播01");

// The phone's client calls of an op (the vendor stack's numbers: 3 touch, 4 key, 5 text).
std::vector<Json> argsOf(const World& world, const std::string& pod, int op) {
  std::vector<Json> args;
  for (const Json& entry : world.journal()) {
    if (entry["pod"] == pod && entry["op"] == op) args.push_back(entry["args"]);
  }
  return args;
}

std::string typedText(const World& world, const std::string& pod) {
  std::string text;
  for (const Json& args : argsOf(world, pod, 5)) text += args.value("text", "");
  return text;
}

class ControlInputRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(ControlInputRoad, TapTextInputMethodAndSideButtonReachThePhone) {
  World& world = World::get();
  ASSERT_TRUE(ui::logInAndPlaceGroup(kDemoAccount, "直播"));
  ASSERT_TRUE(world.waitForStreaming({kPhone}));
  const std::optional<std::string> pod = world.podOf(kPhone);
  ASSERT_TRUE(pod);

  // A click on the phone's tile opens its control window.
  QWidget* tile = nullptr;
  ASSERT_TRUE(ui::waitFor([&] { return (tile = ui::tileShowing(*world.textureOf(kPhone))); }));
  ui::click(tile);
  CDialogLumoForm* window = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    window = world.controlWindowOf(kPhone);
    return window != nullptr && window->isVisible();
  })) << "no control window for "
      << kPhone.toStdString();
  EXPECT_EQ(window->windowTitle(), kPhone);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Like a user, the road taps once the window has been up longer than a double click lasts.
  ASSERT_TRUE(ui::waitFor([&] { return !window->holds_clicks(); }));
  PictureArea* canvas = window->picture_area();
  const QSize picture = window->picture_size();
  ASSERT_FALSE(picture.isEmpty());

  // A tap a quarter across and a third down the picture: the phone gets it there, on a canvas
  // of the picture's size.
  const QPoint point(picture.width() / 4, picture.height() / 3);
  const std::size_t tapsBefore = argsOf(world, *pod, 3).size();
  ui::click(canvas, point);
  ASSERT_TRUE(ui::waitFor([&] { return argsOf(world, *pod, 3).size() >= tapsBefore + 2; }));
  const std::vector<Json> taps = argsOf(world, *pod, 3);
  for (int action : {0, 1}) {
    const Json expected = {{"action", action},
                           {"x", point.x()},
                           {"y", point.y()},
                           {"canvasWidth", picture.width()},
                           {"canvasHeight", picture.height()}};
    EXPECT_EQ(taps[tapsBefore + action], expected);
  }

  // Latin text typed on the keyboard, then Chinese text committed by the input method.
  QTest::keyClicks(canvas, QStringLiteral("hello"));
  QInputMethodEvent composing(QStringLiteral("nihao"), {});
  QApplication::sendEvent(canvas, &composing);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你好"));
  QApplication::sendEvent(canvas, &commit);
  EXPECT_TRUE(ui::waitFor([&] { return typedText(world, *pod) == "hello你好"; }))
      << "the phone received \"" << typedText(world, *pod) << "\"";

  // The home button on the window's side: a key press and release of the phone's home key.
  const std::size_t keysBefore = argsOf(world, *pod, 4).size();
  ui::click(window->button(CDialogLumoForm::kHomeButton));
  ASSERT_TRUE(ui::waitFor([&] { return argsOf(world, *pod, 4).size() >= keysBefore + 2; }));
  const std::vector<Json> keys = argsOf(world, *pod, 4);
  EXPECT_EQ(keys[keysBefore], (Json{{"action", 0}, {"keyCode", 3}, {"meta", 0}}));
  EXPECT_EQ(keys[keysBefore + 1], (Json{{"action", 1}, {"keyCode", 3}, {"meta", 0}}));
}

}  // namespace
}  // namespace e2e
