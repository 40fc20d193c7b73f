// The control window on the offscreen platform: its layout, taking the phone's frames over
// from the preview, the quality box, closing, turning the view and following the frames'
// orientation.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string_view>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "control/picture_area.h"
#include "engine/textures/texture_registrar.h"
#include "i_uni_brix_client.h"
#include "phone_screen.h"
#include "posted_events.h"
#include "sessions/brix_item.h"
#include "sessions/pod_registry.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

const Phone kUnbound{"dev-7", "p7", "secret-7", "Phone Seven", "C-007"};

void SetCanvasSize(AppSide& app, int width, int height) {
  app.Success("SetInitCanvasSize",
              Map({{"width", std::int32_t{width}}, {"height", std::int32_t{height}}}));
}

// A window without a session: "StartControl" for an id that is not previewed.
CDialogLumoForm* OpenUnbound(AppSide& app, const PodsimProcess& podsim) {
  app.Success("StartPreview", EncodableList{});
  app.Success("StartControl", PodRecordOf(podsim, kUnbound));
  return WindowOf(kUnbound.id);
}

CDialogLumoForm* OpenControlled(AppSide& app, const PodsimProcess& podsim, const Phone& phone) {
  EXPECT_TRUE(StartStreaming(app, podsim, {phone}));
  app.Success("StartControl", PodRecordOf(podsim, phone));
  return WindowOf(phone.id);
}

QPoint Centre(const QRect& rect) {
  return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2);
}

TEST(ControlWindow, ControlsFollowTheWindowsSize) {
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  SetCanvasSize(app, 300, 400);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->frameGeometry().size(), QSize(300, 400));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Phone Seven"));
  ASSERT_TRUE(app.WaitForEvent(ControllerVisible("dev-7", true)));

  window->resize(500, 700);
  struct Case {
    CDialogLumoForm::ControlId id;
    QRect geometry;
  };
  for (const Case& c : {Case{CDialogLumoForm::kVolumeUpButton, {459, 0, 40, 40}},
                        Case{CDialogLumoForm::kVolumeDownButton, {459, 50, 40, 40}},
                        Case{CDialogLumoForm::kRotateButton, {459, 100, 40, 40}},
                        Case{CDialogLumoForm::kKeyboardButton, {459, 150, 40, 40}},
                        Case{CDialogLumoForm::kScreenshotButton, {459, 200, 40, 40}},
                        Case{CDialogLumoForm::kBackButton, {0, 669, 80, 30}},
                        Case{CDialogLumoForm::kHomeButton, {82, 669, 80, 30}},
                        Case{CDialogLumoForm::kAppSwitchButton, {164, 669, 80, 30}}}) {
    EXPECT_EQ(window->button(c.id)->geometry(), c.geometry) << c.id;
  }
  EXPECT_EQ(window->picture_area()->geometry(), QRect(0, 0, 458, 668));
  EXPECT_EQ(window->quality_box()->pos(), QPoint(246, 673));
  EXPECT_EQ(window->button(CDialogLumoForm::kRotateButton)->toolTip(), QStringLiteral("横屏"));
  EXPECT_EQ(window->button(CDialogLumoForm::kKeyboardButton)->CurrentState(),
            CImageButton::State::kAlternate);
}

TEST(ControlWindow, FindsItsButtonSkinsBesideTheProgramWhileTheAppFolderIsElsewhere) {
  // The tests run with VEYRA_APP_DIR naming a fresh folder that holds no skins.
  ASSERT_NE(qgetenv("VEYRA_APP_DIR"), QByteArray());
  ASSERT_FALSE(QDir(QString::fromStdString(AppFolder()) + "resources").exists());
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  for (const auto id : {CDialogLumoForm::kVolumeUpButton, CDialogLumoForm::kVolumeDownButton,
                        CDialogLumoForm::kRotateButton, CDialogLumoForm::kKeyboardButton,
                        CDialogLumoForm::kScreenshotButton, CDialogLumoForm::kBackButton,
                        CDialogLumoForm::kHomeButton, CDialogLumoForm::kAppSwitchButton}) {
    EXPECT_TRUE(window->button(id)->has_picture()) << id << " has no picture";
  }
  EXPECT_TRUE(window->button(CDialogLumoForm::kRotateButton)->has_alternate_picture());
  EXPECT_TRUE(window->button(CDialogLumoForm::kKeyboardButton)->has_alternate_picture());
  // Drawn: the keyboard button shows its alternate skin, not an empty face.
  const QImage face = window->button(CDialogLumoForm::kKeyboardButton)->grab().toImage();
  const QRgb first = face.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < face.height() && !varied; ++y) {
    for (int x = 0; x < face.width() && !varied; ++x) varied = face.pixel(x, y) != first;
  }
  EXPECT_TRUE(varied) << "the keyboard button is drawn in one colour";
}

TEST(ControlWindow, InitialCanvasSizesOfOneHundredOrLessAreNotApplied) {
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  SetCanvasSize(app, 100, 800);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->frameGeometry().size(),
            QSize(CDialogLumoForm::kDefaultWidth, CDialogLumoForm::kDefaultHeight));
  // Raising the open window applies a size that qualifies, centred on the screen.
  SetCanvasSize(app, 320, 420);
  app.Success("StartControl", PodRecordOf(podsim, kUnbound));
  EXPECT_EQ(window->frameGeometry().size(), QSize(320, 420));
  EXPECT_LE((Centre(window->frameGeometry()) - Centre(window->screen()->availableGeometry()))
                .manhattanLength(),
            2);
}

TEST(ControlWindow, TheInitialSizeIsTheOuterSizeFrameIncluded) {
  // The offscreen platform frames its windows with a thin border of its own, so the outer
  // frame (frameGeometry) and the client area (geometry) differ, as on a desktop: the size
  // asked for must be the outer one, and the client area is smaller by the frame.
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  SetCanvasSize(app, 330, 460);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  const QSize frame = window->frameGeometry().size() - window->geometry().size();
  ASSERT_TRUE(frame.width() > 0 && frame.height() > 0)
      << "the platform reports no frame, so outer and inner size cannot be told apart";
  EXPECT_EQ(window->frameGeometry().size(), QSize(330, 460));
  EXPECT_EQ(window->size(), QSize(330, 460) - frame);
  EXPECT_EQ(window->picture_size(), QSize(330 - 42, 460 - 32) - frame);
}

TEST(ControlWindow, TakesThePhonesFramesOverAtItsQualityAndShowsTheKeptFrameAtOnce) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  CDialogLumoForm* window = OpenControlled(app, podsim, kOne);
  ASSERT_NE(window, nullptr);
  brix_item* session = SessionOf("dev-1");
  EXPECT_FALSE(session->preview_mode());
  EXPECT_EQ(session->controller(), window);
  EXPECT_TRUE(window->stored_frame().has_frame()) << "the kept preview frame is not shown";
  EXPECT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", true)));
  EXPECT_EQ(window->quality_box()->currentText(), QStringLiteral("流畅"));

  // Control mode on, then "流畅" (level 3: 432 × 768 on this stack); its frames reach the window.
  const auto calls = SettledCalls(podsim, kOne);
  EXPECT_EQ(ArgsOf(calls, 9), (std::vector<nlohmann::json>{{{"on", true}}}));
  EXPECT_EQ(ArgsOf(calls, 8),
            (std::vector<nlohmann::json>{
                {{"width", 432}, {"height", 768}, {"bitrate", 720000}, {"fps", 15}}}));
  EXPECT_TRUE(WaitUntil([&] { return window->stored_frame().size() == QSize(432, 768); }));

  // Choosing "超清" streams at level 1.
  emit window->quality_box()->activated(1);
  EXPECT_EQ(window->quality_index(), 1);
  EXPECT_TRUE(WaitUntil([&] { return window->stored_frame().size() == QSize(720, 1280); }));
}

// What the first paint of a control window's picture area put into the window: the paint is
// handled here, and the window's painted pixels are read at once from its backing store.
class FirstPaint : public QObject {
 public:
  FirstPaint() { qApp->installEventFilter(this); }
  ~FirstPaint() override { qApp->removeEventFilter(this); }
  const QImage& picture() const { return _picture; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !_picture.isNull()) return false;
    auto* area = dynamic_cast<PictureArea*>(watched);
    if (area == nullptr) return false;
    watched->event(event);
    QBackingStore* store = area->window()->backingStore();
    const auto* painted = store != nullptr ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    if (painted != nullptr) {
      _picture = painted->copy(QRect(area->mapTo(area->window(), QPoint()), area->size()));
    }
    return true;
  }

 private:
  QImage _picture;
};

// The simulated phone's touch dot at (x, y), as fractions of a picture of its screen.
bool DotAt(const QImage& picture, double x, double y) {
  const QPoint at(static_cast<int>(x * picture.width()), static_cast<int>(y * picture.height()));
  return picture.valid(at) &&
         (picture.pixel(at) & 0xFFFFFF) == (podsim::kTouchDotColour & 0xFFFFFF);
}

// Touches the phone at (x, y), fractions of its preview: every frame drawn from now on shows
// the dot there.
void Touch(brix_item& session, double x, double y) {
  for (const std::uint8_t action : {0, 1}) {
    session.client()->sendTouchEvent(action, static_cast<std::int32_t>(x * 288),
                                     static_cast<std::int32_t>(y * 512), 288, 512);
  }
}

// A control window opened for a phone paints the phone's screen as it is now in its first
// paint: the painted preview when its tile shows it, else the first frame the window takes over
// (the window appears with it) — never an older picture kept from a tile scrolled away, and
// without any copy for a tile that nobody shows.
TEST(ControlWindow, FirstPaintShowsThePhonesCurrentScreen) {
  struct Case {
    const char* what;
    bool tileShown;     // the tile shows the phone's frames from the start
    bool tileScrolled;  // and is scrolled away before the phone changes
  };
  constexpr double kBefore[] = {0.25, 0.6};  // where the phone was touched while its tile showed
  constexpr double kNow[] = {0.7, 0.3};      // where it was touched last
  for (const Case& c : {Case{"tile in view", true, false}, Case{"tile scrolled away", true, true},
                        Case{"tile never shown", false, false}}) {
    PodsimProcess podsim(PodsOf({kOne}));
    AppSide app;
    app.ShowTiles(c.tileShown);
    ASSERT_TRUE(StartStreaming(app, podsim, {kOne})) << c.what;
    brix_item* session = SessionOf("dev-1");
    const std::int64_t texture = session->texture_id();
    if (c.tileShown) {
      Touch(*session, kBefore[0], kBefore[1]);
      ASSERT_TRUE(WaitUntil([&] {
        const QImage painted = app.textures().LatestFrame(texture);
        return !painted.isNull() && DotAt(painted, kBefore[0], kBefore[1]);
      })) << c.what;
    }
    if (c.tileScrolled) app.HideTile(texture);
    Touch(*session, kNow[0], kNow[1]);
    if (c.tileScrolled) {
      // A frame came that nobody painted: the tile's picture is older than the phone's.
      ASSERT_TRUE(WaitUntil([&] { return !session->PreviewPainted(); })) << c.what;
    } else if (c.tileShown) {
      ASSERT_TRUE(WaitUntil([&] {
        return DotAt(app.textures().LatestFrame(texture), kNow[0], kNow[1]);
      })) << c.what;
    }

    FirstPaint first;
    app.Success("StartControl", PodRecordOf(podsim, kOne));
    CDialogLumoForm* window = WindowOf("dev-1");
    ASSERT_NE(window, nullptr) << c.what;
    // Taken over at once; shown at once when the tile painted the phone's current screen.
    EXPECT_FALSE(session->preview_mode()) << c.what;
    EXPECT_EQ(session->controller(), window) << c.what;
    if (c.tileShown && !c.tileScrolled) {
      EXPECT_TRUE(window->isVisible()) << c.what;
    }
    ASSERT_TRUE(WaitUntil([&] { return !first.picture().isNull(); })) << c.what;
    EXPECT_TRUE(window->isVisible()) << c.what;

    const QImage& picture = first.picture();
    EXPECT_EQ(picture.size(), window->picture_size()) << c.what;
    EXPECT_TRUE(DotAt(picture, kNow[0], kNow[1])) << c.what << ": not the phone's screen now";
    EXPECT_FALSE(DotAt(picture, kBefore[0], kBefore[1])) << c.what << ": an older picture";
    int podPixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        podPixels += (picture.pixel(x, y) & 0xFFFFFF) == (podsim::podColour("p1") & 0xFFFFFF);
      }
    }
    EXPECT_GT(podPixels, picture.width() * picture.height() / 10) << c.what;
    if (!c.tileShown) {
      EXPECT_TRUE(app.textures().LatestFrame(texture).isNull()) << c.what << ": a copy was made";
    }
  }
}

TEST(ControlWindow, APhoneWithoutFramesKeepsPreviewingWhileItsWindowIsOpen) {
  Phone silent = kOne;
  silent.token = "wrong-token";  // the pod refuses it: no frame ever comes
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  app.Success("StartPreview", EncodableList{PodRecordOf(podsim, silent)});
  app.Success("StartControl", PodRecordOf(podsim, silent));
  ASSERT_NE(WindowOf("dev-1"), nullptr);
  EXPECT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", true)));
  // The window looks for the session's first frame every 100 ms. A timer armed after it began
  // and due after its first look fires after that look (due timers fire in the order of their
  // due times).
  bool looked = false;
  QTimer::singleShot(std::chrono::milliseconds(250), Qt::PreciseTimer,
                     [&looked] { looked = true; });
  ASSERT_TRUE(WaitUntil([&looked] { return looked; }));
  EXPECT_TRUE(SessionOf("dev-1")->preview_mode());
  EXPECT_FALSE(WindowOf("dev-1")->stored_frame().has_frame());
}

TEST(ControlWindow, ClosingReturnsThePhoneToPreviewBeforeTheAppIsTold) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  CDialogLumoForm* window = OpenControlled(app, podsim, kOne);
  ASSERT_NE(window, nullptr);
  emit window->quality_box()->activated(0);
  app.ClearEvents();

  // "RestartPhone" closes it as its user would.
  app.Success("RestartPhone", Map({{"ids", Texts({"dev-1", "dev-5"})}}));
  EXPECT_EQ(WindowOf("dev-1"), nullptr);
  brix_item* session = SessionOf("dev-1");
  EXPECT_TRUE(session->preview_mode());
  EXPECT_EQ(session->controller(), nullptr);
  ASSERT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", false)));

  const auto calls = SettledCalls(podsim, kOne);
  ASSERT_GE(calls.size(), 2u);
  const Json& level = calls[calls.size() - 2];
  const Json& mode = calls[calls.size() - 1];
  EXPECT_EQ(level["op"], 8);
  EXPECT_EQ(nlohmann::json::parse(level["args"].dump()),
            (nlohmann::json{{"width", 288}, {"height", 512}, {"bitrate", 128000}, {"fps", 8}}));
  EXPECT_EQ(mode["op"], 9);
  EXPECT_EQ(mode["args"]["on"], false);
  // Previews flow to the texture again.
  EXPECT_TRUE(WaitUntil(
      [&] { return app.textures().LatestFrame(session->texture_id()).size() == QSize(288, 512); }));
}

TEST(ControlWindow, TurningTheViewSwapsItsProportionsAndTurnsBack) {
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  SetCanvasSize(app, 300, 400);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  // In the middle of the screen, where both shapes have room around the same centre.
  window->move(Centre(window->screen()->availableGeometry()) -
               QPoint(window->frameGeometry().width() / 2, window->frameGeometry().height() / 2));
  const QRect start = window->geometry();
  CImageButton* rotate = window->button(CDialogLumoForm::kRotateButton);

  const QSize picture = window->picture_size();
  QTest::mouseClick(rotate, Qt::LeftButton);
  EXPECT_TRUE(window->rotated());
  EXPECT_TRUE(window->picture_area()->rotated());
  EXPECT_EQ(window->size(), QSize(start.height() + 10, start.width() - 10));
  // The picture area keeps its size with width and height exchanged.
  EXPECT_EQ(window->picture_size(), picture.transposed());
  EXPECT_LE((Centre(window->geometry()) - Centre(start)).manhattanLength(), 2);

  QTest::mouseClick(rotate, Qt::LeftButton);
  EXPECT_FALSE(window->rotated());
  EXPECT_EQ(window->geometry(), start);

  window->showMaximized();
  ASSERT_TRUE(WaitUntil([&] { return window->isMaximized(); }));
  QTest::mouseClick(rotate, Qt::LeftButton);
  EXPECT_FALSE(window->rotated()) << "a maximized window turned its view";
}

TEST(ControlWindow, ATurnNearAScreenEdgeKeepsTheWholeWindowOnTheScreenAndTurningBackReturnsIt) {
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  SetCanvasSize(app, 300, 400);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  const QRect screen = window->screen()->availableGeometry();
  CImageButton* rotate = window->button(CDialogLumoForm::kRotateButton);

  // Where the outer frame is put before the turn, given the screen's area and the frame's size.
  using Place = QPoint (*)(const QRect& screen, const QSize& outer);
  struct Case {
    const char* name;
    bool turnedBefore;  // the window is landscape when placed, and turns upright
    Place place;
    Qt::Edge edge;  // the edge the turned window comes to rest against
  };
  const Case cases[] = {
      {"opened in the top-left corner, turned to landscape", false,
       [](const QRect& screen, const QSize&) { return screen.topLeft(); }, Qt::LeftEdge},
      {"at the right edge, turned to landscape", false,
       [](const QRect& screen, const QSize& outer) {
         return QPoint(screen.right() + 1 - outer.width(), Centre(screen).y() - outer.height() / 2);
       },
       Qt::RightEdge},
      {"at the bottom edge, turned upright", true,
       [](const QRect& screen, const QSize& outer) {
         return QPoint(Centre(screen).x() - outer.width() / 2,
                       screen.bottom() + 1 - outer.height());
       },
       Qt::BottomEdge},
      {"at the top edge, turned upright", true,
       [](const QRect& screen, const QSize& outer) {
         return QPoint(Centre(screen).x() - outer.width() / 2, screen.top());
       },
       Qt::TopEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (window->rotated() != c.turnedBefore) QTest::mouseClick(rotate, Qt::LeftButton);
    ASSERT_EQ(window->rotated(), c.turnedBefore);
    window->move(c.place(screen, window->frameGeometry().size()));
    const QRect before = window->frameGeometry();
    const QSize client = window->size();
    ASSERT_TRUE(screen.contains(before));

    QTest::mouseClick(rotate, Qt::LeftButton);
    ASSERT_NE(window->rotated(), c.turnedBefore);
    ASSERT_FALSE(window->isMaximized());
    const QRect after = window->frameGeometry();
    EXPECT_EQ(window->size(), QSize(client.height() + 10, client.width() - 10))
        << "the turn did not swap the window's proportions";
    EXPECT_TRUE(screen.contains(after))
        << "the turned window reaches past the screen: " << after.x() << "," << after.y() << " "
        << after.width() << "x" << after.height();
    // Shifted no further than needed: it rests against the edge it would have crossed, and
    // keeps its centre along that edge.
    switch (c.edge) {
      case Qt::LeftEdge:
        EXPECT_EQ(after.left(), screen.left());
        break;
      case Qt::RightEdge:
        EXPECT_EQ(after.right(), screen.right());
        break;
      case Qt::TopEdge:
        EXPECT_EQ(after.top(), screen.top());
        break;
      case Qt::BottomEdge:
        EXPECT_EQ(after.bottom(), screen.bottom());
        break;
    }
    const bool alongX = c.edge == Qt::TopEdge || c.edge == Qt::BottomEdge;
    const QPoint moved = Centre(after) - Centre(before);
    EXPECT_LE(std::abs(alongX ? moved.x() : moved.y()), 2) << "the centre moved along the edge";

    // Turned back, the window is where it was before the turn, to the pixel.
    QTest::mouseClick(rotate, Qt::LeftButton);
    ASSERT_EQ(window->rotated(), c.turnedBefore);
    EXPECT_EQ(window->frameGeometry(), before);
    EXPECT_EQ(window->size(), client);
  }
}

TEST(ControlWindow, ATurnThatWouldNotFitMaximizesTheWindow) {
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Turned, the window would be as wide as the screen.
  SetCanvasSize(app, 300, screen.width() - 10);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window->button(CDialogLumoForm::kRotateButton), Qt::LeftButton);
  EXPECT_TRUE(window->rotated());
  EXPECT_TRUE(WaitUntil([&] { return window->isMaximized(); }));
}

TEST(ControlWindow, FollowsTheOrientationOfTheFramesAndOfThePhone) {
  PodsimProcess podsim(PodsOf({kUnbound}));
  AppSide app;
  SetCanvasSize(app, 300, 400);
  CDialogLumoForm* window = OpenUnbound(app, podsim);
  ASSERT_NE(window, nullptr);
  // The client area: the size asked for less the frame. Turned, the picture area keeps its
  // size with width and height exchanged.
  const QSize upright = window->size();
  const QSize turned(upright.height() + 10, upright.width() - 10);

  // Landscape frames turn the window's proportions without turning the view.
  window->OnFrameOrientation(1280, 720);
  EXPECT_TRUE(window->landscape_frame());
  EXPECT_FALSE(window->rotated());
  EXPECT_EQ(window->size(), turned);
  window->OnFrameOrientation(720, 1280);
  EXPECT_FALSE(window->landscape_frame());
  EXPECT_EQ(window->size(), upright);

  // While the view is turned, a landscape report only notes it; the next portrait one turns
  // the window back.
  QTest::mouseClick(window->button(CDialogLumoForm::kRotateButton), Qt::LeftButton);
  ASSERT_TRUE(window->rotated());
  window->OnFrameOrientation(1280, 720);
  EXPECT_TRUE(window->landscape_frame());
  EXPECT_TRUE(window->rotated());
  EXPECT_EQ(window->size(), turned);
  window->OnFrameOrientation(720, 1280);
  EXPECT_FALSE(window->rotated());
  EXPECT_FALSE(window->landscape_frame());
  EXPECT_EQ(window->size(), upright);

  // The phone's own rotation: 1 turns the view, anything else turns it back; an upright view
  // stays upright.
  window->OnRemoteRotation(1);
  EXPECT_TRUE(window->rotated());
  window->OnRemoteRotation(0);
  EXPECT_FALSE(window->rotated());
  window->OnRemoteRotation(0);
  EXPECT_FALSE(window->rotated());
  EXPECT_EQ(window->size(), upright);

  // The phone turned, its first landscape frame reported before its rotation, and the other
  // way round: either way the view turns and the window has landscape proportions; turned
  // back, in either order, it is upright again.
  struct Order {
    const char* name;
    bool frameFirst;
  };
  for (const Order& order : {Order{"the frame first", true}, Order{"the rotation first", false}}) {
    SCOPED_TRACE(order.name);
    if (order.frameFirst) window->OnFrameOrientation(1280, 720);
    window->OnRemoteRotation(1);
    if (!order.frameFirst) window->OnFrameOrientation(1280, 720);
    EXPECT_TRUE(window->rotated());
    EXPECT_TRUE(window->landscape_frame());
    EXPECT_EQ(window->size(), turned);
    if (order.frameFirst) window->OnFrameOrientation(720, 1280);
    window->OnRemoteRotation(0);
    if (!order.frameFirst) window->OnFrameOrientation(720, 1280);
    EXPECT_FALSE(window->rotated());
    EXPECT_FALSE(window->landscape_frame());
    EXPECT_EQ(window->size(), upright);
  }
}

// The phone's rotation and its first landscape frame come on different threads, in either
// order: either way the view turns and the window has landscape proportions.
TEST(ControlWindow, ATurnedPhoneGivesItsWindowLandscapeProportionsWhicheverNewsComesFirst) {
  struct Order {
    const char* name;
    const char* first;  // the part of the phone's turn the pod sends first
    const char* then;
  };
  for (const Order& order : {Order{"the rotation first", "report", "screen"},
                             Order{"the frame first", "screen", "report"}}) {
    SCOPED_TRACE(order.name);
    PodsimProcess podsim(PodsOf({kOne}));
    AppSide app;
    SetCanvasSize(app, 300, 400);
    CDialogLumoForm* window = OpenControlled(app, podsim, kOne);
    ASSERT_NE(window, nullptr);
    // Shown once the phone's first frame has come, and framed by the window system a while
    // after, at the outer size asked for.
    ASSERT_TRUE(WaitUntil([&] {
      return window->isVisible() && window->frameGeometry() != window->geometry() &&
             window->frameGeometry().size() == QSize(300, 400);
    }));
    // The client area: the size asked for less the frame. Turned, the picture area keeps its
    // size with width and height exchanged.
    const QSize upright = window->size();
    const QSize turned(upright.height() + 10, upright.width() - 10);
    const auto framesLandscape = [&] { return window->stored_frame().size() == QSize(768, 432); };

    // The window has followed the first news before the other comes: a rotation turns the
    // view; a landscape frame gives the window landscape proportions, which it takes from the
    // window system a while after the frame was reported.
    ASSERT_EQ(podsim.ctl({"rotate", "p1", "1", order.first}), 0);
    if (std::string_view(order.first) == "report") {
      ASSERT_TRUE(WaitUntil([&] { return window->rotated(); }));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return framesLandscape() && window->landscape_frame(); }));
      ASSERT_TRUE(WaitUntil([&] { return window->size() == turned; }))
          << window->size().width() << "x" << window->size().height();
    }
    ASSERT_EQ(podsim.ctl({"rotate", "p1", "1", order.then}), 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return framesLandscape() && window->rotated() && window->landscape_frame(); }));
    EXPECT_TRUE(WaitUntil([&] { return window->size() == turned; }))
        << window->size().width() << "x" << window->size().height();
    // Nothing still on its way turns it back.
    ASSERT_TRUE(test_support::postedEventsHandled());
    EXPECT_EQ(window->size(), turned) << window->size().width() << "x" << window->size().height();
    EXPECT_TRUE(window->rotated());
  }
}

TEST(ControlWindow, TheKeyboardButtonSendsNothing) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  CDialogLumoForm* window = OpenControlled(app, podsim, kOne);
  ASSERT_NE(window, nullptr);
  const std::size_t before = SettledCalls(podsim, kOne).size();
  QTest::mouseClick(window->button(CDialogLumoForm::kKeyboardButton), Qt::LeftButton);
  // The marker of the second settling is the only call in between.
  EXPECT_EQ(SettledCalls(podsim, kOne).size(), before + 1);
  const CImageButton::State state =
      window->button(CDialogLumoForm::kKeyboardButton)->CurrentState();
  EXPECT_TRUE(state == CImageButton::State::kAlternate ||
              state == CImageButton::State::kAlternateHover);
}

}  // namespace
}  // namespace sessions_test
