// Road: what a new user sees on the device page and in a control window. The phone rows of the
// tab "全部" show a phone picture, and a control window, opened in the screen's corner as the
// runner places it, stays whole on the screen when the user turns it to landscape and back, and
// closes.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QSet>
#include <algorithm>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "e2e_ui.h"
#include "e2e_world.h"

namespace e2e {
namespace {

const QString kPhone = QStringLiteral("直播01");

// Drawn in more than one colour, a quarter of it or more opaque.
bool drawn(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  QSet<QRgb> colours;
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      colours.insert(image.pixel(x, y));
      if (qAlpha(image.pixel(x, y)) > 200) ++opaque;
    }
  }
  return colours.size() > 1 && opaque * 4 >= image.width() * image.height();
}

std::string describe(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

class FirstLookRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::useDesktopScreen(); }
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(FirstLookRoad, RowsShowPhonePicturesAndATurnedControlWindowStaysOnTheScreen) {
  World& world = World::get();
  ASSERT_TRUE(ui::logInAndPlaceGroup(kDemoAccount, "直播"));

  // The tab "全部": every phone row shows a picture, not a blank space.
  ui::openDeviceTab(0);
  ASSERT_TRUE(ui::waitFor([&] { return ui::phoneRow(kPhone) != nullptr; }));
  // A row's picture may be drawn a moment after the row is shown.
  ui::waitFor([&] {
    for (QWidget* shownRow : ui::phoneRows()) {
      const QList<QWidget*> pictures = ui::shown("NetworkImage", shownRow);
      if (pictures.size() != 1 || !drawn(ui::picture(pictures.first()))) return false;
    }
    return true;
  });
  for (QWidget* shownRow : ui::phoneRows()) {
    const QList<QWidget*> pictures = ui::shown("NetworkImage", shownRow);
    ASSERT_EQ(pictures.size(), 1);
    const QList<QWidget*> names = ui::shown("FittedNameLabel", shownRow);
    EXPECT_TRUE(drawn(ui::picture(pictures.first())))
        << "a blank phone picture in the row of "
        << (names.isEmpty() ? std::string("?") : names.first()->toolTip().toStdString());
  }

  // A click on the phone's tile opens its control window in the screen's top-left corner.
  ASSERT_TRUE(world.waitForStreaming({kPhone}));
  QWidget* tile = nullptr;
  ASSERT_TRUE(ui::waitFor([&] { return (tile = ui::tileShowing(*world.textureOf(kPhone))); }));
  ui::click(tile);
  CDialogLumoForm* window = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    window = world.controlWindowOf(kPhone);
    return window != nullptr && window->isVisible();
  }));
  const QRect screen = window->screen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(1920, 1080)) << "not the desktop's screen";
  ASSERT_EQ(window->frameGeometry().topLeft(), screen.topLeft());
  ASSERT_TRUE(screen.contains(window->frameGeometry())) << describe(window->frameGeometry());

  // Turned to landscape and back upright, the whole window stays on the screen.
  CImageButton* rotate = window->button(CDialogLumoForm::kRotateButton);
  for (const bool landscape : {true, false}) {
    ui::click(rotate);
    ASSERT_TRUE(ui::waitFor([&] { return window->rotated() == landscape; }));
    // The view turns at once; the window system gives the window its new size and place a
    // moment later.
    ui::waitFor([&] {
      return (window->width() > window->height()) == landscape &&
             screen.contains(window->frameGeometry());
    });
    ASSERT_FALSE(window->isMaximized());
    EXPECT_EQ(window->width() > window->height(), landscape);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << (landscape ? "landscape " : "upright ") << describe(window->frameGeometry())
        << " past the screen " << describe(screen);
  }

  // Closed, the window tells the application it is hidden.
  const std::size_t before = world.managerMessages().size();
  window->close();
  EXPECT_TRUE(ui::waitFor([&] {
    const std::vector<ManagerMessage>& messages = world.managerMessages();
    return std::any_of(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(),
                       [](const ManagerMessage& message) {
                         return !message.fromApp && message.method == "OnControllerVisible";
                       });
  }));
  EXPECT_TRUE(ui::waitFor([&] { return world.controlWindowOf(kPhone) == nullptr; }));
}

}  // namespace
}  // namespace e2e
