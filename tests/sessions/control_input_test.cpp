// Input of a control window reaching the phone's client, as the pod simulator's journal shows
// it: touches (upright and turned), drags out of the picture, the wheel, keys and characters
// through the main thread's message hook, pastes, the side keys, mirroring to the sync group,
// and the rest of a click that began before the window came forward, which reaches nothing:
// judged by the time stamps the events carry, however late they are handled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <limits>

#include "channels/velt_manager_channel.h"
#include "control/control_input.h"
#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "control/input_clock.h"
#include "control/picture_area.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"
#include "window/message_hook.h"

namespace sessions_test {
namespace {

const Phone kViewOnly{"dev-3", "p3", "secret-3", "Phone Three", "C-003", "lumoyun", false};
const Phone kBaidu{"dev-4", "p4", "secret-4", "Phone Four", "C-004", "baiduyun"};

nlohmann::json TouchArgs(int action, int x, int y, int width, int height) {
  return {{"action", action}, {"x", x}, {"y", y}, {"canvasWidth", width}, {"canvasHeight", height}};
}

nlohmann::json KeyArgs(int action, int code) {
  return {{"action", action}, {"keyCode", code}, {"meta", 0}};
}

// The steady clock by which the input clock tells the time since the latest input was handled:
// it stands still while a case runs, until the case moves it on (the main thread gets to the
// next events only later).
InputClock::SteadyTime g_now = std::chrono::steady_clock::now();
InputClock::SteadyTime Now() { return g_now; }

int DoubleClickInterval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

// One event of the user's left hand at the point of the widget, with the time stamp the window
// system gave it: a press or double click of the left button, a move, or the release of the
// left button. `down` is the buttons down after the event. Later events of QTest are stamped
// after it.
void Hand(QWidget* widget, QEvent::Type type, QPoint point, quint64 stamp,
          Qt::MouseButtons down = Qt::NoButton) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, point, widget->mapToGlobal(point), button, down, Qt::NoModifier);
  event.setTimestamp(stamp);
  QApplication::sendEvent(widget, &event);
  // QTest stamps its events on from the largest stamp below its own limit.
  if (stamp <= static_cast<quint64>(std::numeric_limits<int>::max())) {
    QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, static_cast<int>(stamp));
  }
}

// The window system's stamps are milliseconds in 32 bits: after 4294967295 comes 0.
constexpr quint64 kStampWrap = quint64{1} << 32;

quint64 WrappedStamp(qint64 stamp) {
  return static_cast<quint64>(
      (stamp % static_cast<qint64>(kStampWrap) + static_cast<qint64>(kStampWrap)) %
      static_cast<qint64>(kStampWrap));
}

// Windows of previewed phones with a picture area of 400 × 700, the message hook installed.
class ControlInputTest : public ::testing::Test {
 protected:
  ControlInputTest()
      : podsim(PodsOf({kOne, kTwo, kViewOnly, kBaidu})), hook([](const WindowMessage& message) {
          VeltManagerChannel::GetInstance()->ForwardToControllers(message);
        }) {
    qApp->installEventFilter(&hook);
    // As the runner does at its start: the windows' holds start from the input seen until then.
    InputClock::Install();
    InputClock::SetSteadyClock(&Now);
    desk.resize(200, 200);
    desk.show();
    app.Success("SetInitCanvasSize",
                Map({{"width", std::int32_t{442}}, {"height", std::int32_t{732}}}));
  }
  ~ControlInputTest() override {
    InputClock::SetSteadyClock(nullptr);
    qApp->removeEventFilter(&hook);
  }

  void Preview(std::initializer_list<Phone> phones) {
    ASSERT_TRUE(StartStreaming(app, podsim, phones));
  }

  CDialogLumoForm* Control(const Phone& phone) {
    app.Success("StartControl", PodRecordOf(podsim, phone));
    CDialogLumoForm* window = WindowOf(phone.id);
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    // A client area of 442 × 732, whatever frame the platform draws around it.
    window->resize(442, 732);
    EXPECT_EQ(window->picture_size(), QSize(400, 700));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    window->FocusCanvas();
    // The user acts once the window has been up for longer than a double click lasts.
    g_now += std::chrono::milliseconds(DoubleClickInterval());
    QTest::lastMouseTimestamp += DoubleClickInterval();
    return window;
  }

  // The user's click on the phone's tile in the main window, well after any earlier input, the
  // main window active as the click makes it: the press's time stamp.
  int OpeningClick() {
    const int press = QTest::lastMouseTimestamp + 10000;
    OpeningClickAt(static_cast<quint64>(press));
    return press;
  }

  // The same click with the press stamped `press`.
  void OpeningClickAt(quint64 press) {
    desk.activateWindow();
    EXPECT_TRUE(WaitUntil([&] { return desk.isActiveWindow(); }));
    Hand(&desk, QEvent::MouseButtonPress, QPoint(5, 5), press, Qt::LeftButton);
    Hand(&desk, QEvent::MouseButtonRelease, QPoint(5, 5), WrappedStamp(press + 60));
  }

  // Opens (or brings forward) the phone's window as a click on its tile does, and waits until it
  // is shown and active, its picture area 400 × 700.
  CDialogLumoForm* OpenByClick(const Phone& phone) {
    app.Success("StartControl", PodRecordOf(podsim, phone));
    CDialogLumoForm* window = WindowOf(phone.id);
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    EXPECT_TRUE(WaitUntil([&] { return window->isVisible() && window->isActiveWindow(); }));
    window->resize(442, 732);
    return window;
  }

  // The actions of the touches the phone got since the last look (0 down, 1 up, 2 move).
  std::vector<int> NewTouches(const Phone& phone) {
    std::vector<int> actions;
    for (const nlohmann::json& args : ArgsOf(NewCalls(phone), 3)) {
      actions.push_back(args["action"].get<int>());
    }
    return actions;
  }

  // The calls the pod journaled since the last look.
  std::vector<Json> NewCalls(const Phone& phone) {
    std::vector<Json> all = SettledCalls(podsim, phone);
    std::size_t& seen = _seen[phone.pod];
    std::vector<Json> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    seen = all.size() + 1;  // and the marker
    return fresh;
  }

  static void Move(QWidget* window, QPoint point, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent move(QEvent::MouseMove, point, window->mapToGlobal(point), Qt::NoButton,
                     Qt::LeftButton, modifiers);
    QApplication::sendEvent(window, &move);
  }

  static void Turn(QWidget* window, int delta) {
    QWheelEvent wheel(QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
  }

  PodsimProcess podsim;
  AppSide app;
  MessageHook hook;
  QWidget desk;  // the main window, with the tile the user clicks

 private:
  std::map<std::string, std::size_t> _seen;
};

TEST(TouchMapping, TurnedViewsMapBackOntoTheUprightFrame) {
  struct Case {
    QPoint point;
    bool rotated;
    std::int32_t x, y;
    int width, height;
  };
  for (const Case& c :
       {Case{{10, 20}, false, 10, 20, 400, 700}, Case{{10, 20}, true, 680, 10, 700, 400},
        Case{{0, 700}, true, 0, 0, 700, 400}, Case{{400, 0}, true, 700, 400, 700, 400}}) {
    const TouchPoint touch = MapTouch(c.point, QSize(400, 700), c.rotated);
    EXPECT_EQ(touch.x, c.x);
    EXPECT_EQ(touch.y, c.y);
    EXPECT_EQ(touch.canvas_width, c.width);
    EXPECT_EQ(touch.canvas_height, c.height);
  }
  // Canvas sides beyond 16 bits are held at the largest.
  EXPECT_EQ(MapTouch({1, 1}, QSize(70000, 10), false).canvas_width, 65535);
}

TEST_F(ControlInputTest, ClicksAreTouchesOnTheUprightCanvas) {
  Preview({kOne});
  CDialogLumoForm* window = Control(kOne);
  ASSERT_NE(window, nullptr);
  NewCalls(kOne);

  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  EXPECT_EQ(ArgsOf(NewCalls(kOne), 3),
            (std::vector<nlohmann::json>{TouchArgs(0, 10, 20, 400, 700),
                                         TouchArgs(1, 10, 20, 400, 700)}));

  // Turned view, picture area brought back to 400 × 700.
  QTest::mouseClick(window->button(CDialogLumoForm::kRotateButton), Qt::LeftButton);
  ASSERT_TRUE(window->rotated());
  window->resize(442, 732);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  EXPECT_EQ(ArgsOf(NewCalls(kOne), 3),
            (std::vector<nlohmann::json>{TouchArgs(0, 680, 10, 700, 400),
                                         TouchArgs(1, 680, 10, 700, 400)}));
}

TEST_F(ControlInputTest, DragsMoveInsideAndEndOnceForEveryMoveOutside) {
  Preview({kOne});
  CDialogLumoForm* window = Control(kOne);
  ASSERT_NE(window, nullptr);
  NewCalls(kOne);

  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 20));
  Move(window, QPoint(30, 40));
  Move(window, QPoint(30, 40), Qt::ShiftModifier);  // not a touch
  Move(window, QPoint(3, 40));                      // inside the margin: out
  Move(window, QPoint(420, 40));                    // over the buttons: out
  Move(window, QPoint(50, 60));
  EXPECT_EQ(
      ArgsOf(NewCalls(kOne), 3),
      (std::vector<nlohmann::json>{TouchArgs(0, 10, 20, 400, 700), TouchArgs(2, 30, 40, 400, 700),
                                   TouchArgs(1, -1, -1, 400, 700), TouchArgs(1, -1, -1, 400, 700),
                                   TouchArgs(2, 50, 60, 400, 700)}));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(50, 60));
}

TEST_F(ControlInputTest, TheWheelPagesWithTheKeysOfThePhonesStack) {
  Preview({kOne, kBaidu});
  CDialogLumoForm* vendor = Control(kOne);
  ASSERT_NE(vendor, nullptr);
  NewCalls(kOne);
  Turn(vendor, 120);
  Turn(vendor, -120);
  EXPECT_EQ(ArgsOf(NewCalls(kOne), 4),
            (std::vector<nlohmann::json>{KeyArgs(0, 92), KeyArgs(0, 93)}));

  CDialogLumoForm* streaming = Control(kBaidu);
  ASSERT_NE(streaming, nullptr);
  NewCalls(kBaidu);
  Turn(streaming, 120);
  Turn(streaming, -120);
  EXPECT_EQ(ArgsOf(NewCalls(kBaidu), "sendKeyEvent"),
            (std::vector<nlohmann::json>{{{"action", 3}, {"keyCode", 104}},
                                         {{"action", 3}, {"keyCode", 109}}}));
}

TEST_F(ControlInputTest, KeysOfTheKeyMapGoAsKeysAndTypedTextAsTextAfterAPause) {
  Preview({kOne});
  CDialogLumoForm* window = Control(kOne);
  ASSERT_NE(window, nullptr);
  NewCalls(kOne);
  QWidget* canvas = window->picture_area();

  QTest::keyClick(canvas, Qt::Key_Return);
  QTest::keyClick(canvas, Qt::Key_Escape);
  QTest::keyClick(canvas, 'a');
  QTest::keyClick(canvas, '(');
  QTest::keyClick(canvas, '%');
  QTest::keyClick(canvas, Qt::Key_Left);
  ASSERT_TRUE(WaitForCalls(podsim, "p1", 4, 6));  // the left arrow waits behind the text
  // Keys go as keys and characters as text, in the order typed: each character holds later
  // input back, so the left arrow comes only after the text before it. (How long a character
  // holds input back is a matter of timing, which tests do not assert.)
  const auto key = [](int action, int code) {
    return nlohmann::json{{"op", 4}, {"args", KeyArgs(action, code)}};
  };
  const auto text = [](const char* typed) {
    return nlohmann::json{{"op", 5}, {"args", {{"text", typed}, {"flag", true}}}};
  };
  std::vector<nlohmann::json> sent;
  for (const Json& entry : NewCalls(kOne)) {
    if (entry["op"] == 4 || entry["op"] == 5) {
      sent.push_back(
          {{"op", entry["op"].get<int>()}, {"args", nlohmann::json::parse(entry["args"].dump())}});
    }
  }
  EXPECT_EQ(sent,
            (std::vector<nlohmann::json>{key(0, 66), key(1, 66), key(0, 111), key(1, 111),
                                         text("a"), text("("), text("%"), key(0, 21), key(1, 21)}));
}

TEST_F(ControlInputTest, PastesSendTheClipboardsTextAndNothingElse) {
  Preview({kBaidu});
  CDialogLumoForm* window = Control(kBaidu);
  ASSERT_NE(window, nullptr);
  NewCalls(kBaidu);
  QWidget* canvas = window->picture_area();

  QGuiApplication::clipboard()->setText(QStringLiteral("粘贴 text"));
  QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(canvas, 'z');

  const std::vector<Json> calls = NewCalls(kBaidu);
  const std::string pasted = "粘贴 text";
  EXPECT_EQ(ArgsOf(calls, "copyToRemote"),
            (std::vector<nlohmann::json>{
                {{"text", pasted}, {"length", static_cast<int>(pasted.size())}}}));
  EXPECT_EQ(ArgsOf(calls, "sendInputString"),
            (std::vector<nlohmann::json>{{{"text", "z"}, {"mode", 1}}}));
}

TEST_F(ControlInputTest, InputIsMirroredOnceToTheOtherControllablePhonesOfTheSyncGroup) {
  Preview({kOne, kTwo, kViewOnly});
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1", "dev-2", "dev-3"})}}));
  app.Success("SetSyncMode", Map({{"sync", true}}));
  CDialogLumoForm* window = Control(kOne);
  ASSERT_NE(window, nullptr);
  for (const Phone& phone : {kOne, kTwo, kViewOnly}) NewCalls(phone);

  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseClick(window->button(CDialogLumoForm::kHomeButton), Qt::LeftButton);
  QTest::keyClick(window->picture_area(), Qt::Key_Backspace);
  const std::vector<nlohmann::json> touches = {TouchArgs(0, 10, 20, 400, 700),
                                               TouchArgs(1, 10, 20, 400, 700)};
  const std::vector<nlohmann::json> keys = {KeyArgs(0, 3), KeyArgs(1, 3), KeyArgs(0, 67),
                                            KeyArgs(1, 67)};
  for (const Phone& phone : {kOne, kTwo}) {
    SCOPED_TRACE(phone.id);
    const std::vector<Json> calls = NewCalls(phone);
    EXPECT_EQ(ArgsOf(calls, 3), touches);
    EXPECT_EQ(ArgsOf(calls, 4), keys);
  }
  EXPECT_TRUE(NewCalls(kViewOnly).empty()) << "a view-only phone got input";

  // A group of one mirrors nothing.
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1"})}}));
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  EXPECT_EQ(ArgsOf(NewCalls(kOne), 3), touches);
  EXPECT_TRUE(NewCalls(kTwo).empty());
}

TEST_F(ControlInputTest, InputMethodTextReachesEveryPhoneOfTheSyncGroupOnceCommitted) {
  // Three controllable phones on both stacks; the window belongs to the first.
  Preview({kOne, kTwo, kBaidu});
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1", "dev-2", "dev-4"})}}));
  app.Success("SetSyncMode", Map({{"sync", true}}));
  CDialogLumoForm* window = Control(kOne);
  ASSERT_NE(window, nullptr);
  for (const Phone& phone : {kOne, kTwo, kBaidu}) NewCalls(phone);
  PictureArea* canvas = window->picture_area();

  // The picture area is an input-method client whose candidate window opens over the picture.
  EXPECT_TRUE(canvas->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(canvas->inputMethodQuery(Qt::ImEnabled).toBool());
  const QRect caret = canvas->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_TRUE(canvas->rect().contains(caret)) << "caret outside the picture area";

  // Composing: pre-edit text only, then the commit of the chosen words.
  const QString composing = QStringLiteral("nihaoshijie");
  QInputMethodEvent preedit(
      composing, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, composing.size(), 1)});
  QApplication::sendEvent(canvas, &preedit);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你好世界"));
  QApplication::sendEvent(canvas, &commit);

  const std::string text = "你好世界";
  EXPECT_EQ(ArgsOf(NewCalls(kOne), 5),
            (std::vector<nlohmann::json>{{{"text", text}, {"flag", true}}}));
  EXPECT_EQ(ArgsOf(NewCalls(kTwo), 5),
            (std::vector<nlohmann::json>{{{"text", text}, {"flag", true}}}));
  EXPECT_EQ(ArgsOf(NewCalls(kBaidu), "sendInputString"),
            (std::vector<nlohmann::json>{{{"text", text}, {"mode", 1}}}));

  // A pre-edit that is dropped without a commit sends nothing to anyone.
  QApplication::sendEvent(canvas, &preedit);
  QInputMethodEvent cancel;
  QApplication::sendEvent(canvas, &cancel);
  for (const Phone& phone : {kOne, kTwo, kBaidu}) {
    EXPECT_TRUE(NewCalls(phone).empty()) << phone.id << " got text that was never committed";
  }
}

TEST_F(ControlInputTest, TheRestOfAClickThatBeganBeforeTheWindowCameForwardReachesNothing) {
  Preview({kOne});
  const int click = OpeningClick();
  CDialogLumoForm* window = OpenByClick(kOne);
  ASSERT_NE(window, nullptr);
  NewCalls(kOne);
  const int interval = DoubleClickInterval();
  QWidget* home = window->button(CDialogLumoForm::kHomeButton);
  const QPoint onHome = home->rect().center();

  // The second click of a double click whose first click opened the window, with its move and
  // the double click made of it, and a side key pressed as the window appeared: no input.
  EXPECT_TRUE(window->holds_clicks());
  Hand(window, QEvent::MouseButtonPress, QPoint(10, 20), click + 150, Qt::LeftButton);
  Hand(window, QEvent::MouseMove, QPoint(30, 40), click + 170, Qt::LeftButton);
  Hand(window, QEvent::MouseButtonRelease, QPoint(30, 40), click + 200);
  Hand(window, QEvent::MouseButtonDblClick, QPoint(10, 20), click + 250, Qt::LeftButton);
  Hand(window, QEvent::MouseButtonRelease, QPoint(10, 20), click + 260);
  Hand(home, QEvent::MouseButtonPress, onHome, click + 300, Qt::LeftButton);
  Hand(home, QEvent::MouseButtonRelease, onHome, click + 350);
  // A press just within the interval, and what belongs to it after the interval.
  Hand(window, QEvent::MouseButtonPress, QPoint(10, 20), click + interval - 1, Qt::LeftButton);
  Hand(window, QEvent::MouseMove, QPoint(50, 60), click + interval + 1000, Qt::LeftButton);
  Hand(window, QEvent::MouseButtonRelease, QPoint(50, 60), click + interval + 1000);
  std::vector<Json> calls = NewCalls(kOne);
  EXPECT_TRUE(ArgsOf(calls, 3).empty()) << "a touch reached the phone";
  EXPECT_TRUE(ArgsOf(calls, 4).empty()) << "a key reached the phone";

  // Once the interval has passed, clicks and side keys are input as ever.
  EXPECT_FALSE(window->holds_clicks());
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseClick(window->button(CDialogLumoForm::kHomeButton), Qt::LeftButton);
  calls = NewCalls(kOne);
  EXPECT_EQ(ArgsOf(calls, 3), (std::vector<nlohmann::json>{TouchArgs(0, 10, 20, 400, 700),
                                                           TouchArgs(1, 10, 20, 400, 700)}));
  EXPECT_EQ(ArgsOf(calls, 4), (std::vector<nlohmann::json>{KeyArgs(0, 3), KeyArgs(1, 3)}));

  // Brought forward again (a click on the phone's tile), the window holds a click just as long.
  const int again = OpeningClick();
  ASSERT_EQ(OpenByClick(kOne), window);
  EXPECT_TRUE(window->holds_clicks());
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  EXPECT_TRUE(ArgsOf(NewCalls(kOne), 3).empty()) << "a touch reached the phone";
  Hand(window, QEvent::MouseButtonPress, QPoint(20, 30), again + interval, Qt::LeftButton);
  Hand(window, QEvent::MouseButtonRelease, QPoint(20, 30), again + interval + 60);
  EXPECT_EQ(ArgsOf(NewCalls(kOne), 3),
            (std::vector<nlohmann::json>{TouchArgs(0, 20, 30, 400, 700),
                                         TouchArgs(1, 20, 30, 400, 700)}));

  // Hidden, the window holds nothing, even where no loss of activation ends the hold: brought
  // forward while it is still the active window (the tile's click left it so), it takes no new
  // activation to lose.
  const int last = QTest::lastMouseTimestamp + 10000;
  Hand(&desk, QEvent::MouseButtonPress, QPoint(5, 5), last, Qt::LeftButton);
  Hand(&desk, QEvent::MouseButtonRelease, QPoint(5, 5), last + 60);
  ASSERT_TRUE(window->isActiveWindow());
  ASSERT_EQ(OpenByClick(kOne), window);
  EXPECT_TRUE(window->holds_clicks());
  window->hide();
  EXPECT_FALSE(window->holds_clicks());
}

TEST_F(ControlInputTest, APressIsHeldOrNotByItsOwnTimeStampAndAHeldGestureEndsWithItsButton) {
  Preview({kOne});
  const int interval = DoubleClickInterval();
  // What the user's hand (or the machine) does after the click that opened the window, each
  // event stamped `at` milliseconds after that click's press.
  enum class Act { kPress, kMove, kRelease, kReleaseOnDesk, kHandledLater, kDeactivate };
  struct Step {
    Act act;
    int at = 0;
    Qt::MouseButtons down = Qt::NoButton;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> touches;  // what the phone gets: 0 down, 1 up, 2 move
  };
  const Qt::MouseButtons left = Qt::LeftButton;
  const std::vector<Case> cases = {
      {"a press within the interval handled late is held, with its move and release",
       {{Act::kHandledLater},
        {Act::kPress, 200, left},
        {Act::kMove, 300, left},
        {Act::kRelease, interval + 500}},
       {}},
      {"a press after the interval handled at once reaches the phone",
       {{Act::kPress, interval + 1, left}, {Act::kRelease, interval + 60}},
       {0, 1}},
      {"after a held press whose release never came, a click after the interval reaches it",
       {{Act::kPress, 200, left},
        {Act::kHandledLater},
        {Act::kPress, interval + 100, left},
        {Act::kRelease, interval + 160}},
       {0, 1}},
      {"after a held press released over another window, a click after the interval reaches it",
       {{Act::kPress, 200, left},
        {Act::kReleaseOnDesk, 260},
        {Act::kHandledLater},
        {Act::kPress, interval + 100, left},
        {Act::kRelease, interval + 160}},
       {0, 1}},
      {"a long press begun after the interval reaches the phone whole",
       {{Act::kPress, interval + 50, left},
        {Act::kMove, interval + 400, left},
        {Act::kMove, interval + 1500, left},
        {Act::kRelease, interval + 2500}},
       {0, 2, 2, 1}},
      {"a press within the interval after the window lost its activation reaches the phone",
       {{Act::kDeactivate}, {Act::kPress, 200, left}, {Act::kRelease, 260}},
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int click = OpeningClick();
    CDialogLumoForm* window = OpenByClick(kOne);
    ASSERT_NE(window, nullptr);
    NewCalls(kOne);
    for (const Step& step : c.steps) {
      const QPoint point = step.act == Act::kMove ? QPoint(30 + step.at % 100, 40) : QPoint(10, 20);
      switch (step.act) {
        case Act::kPress:
          Hand(window, QEvent::MouseButtonPress, point, click + step.at, step.down);
          break;
        case Act::kMove:
          Hand(window, QEvent::MouseMove, point, click + step.at, step.down);
          break;
        case Act::kRelease:
          Hand(window, QEvent::MouseButtonRelease, point, click + step.at, step.down);
          break;
        case Act::kReleaseOnDesk:
          Hand(&desk, QEvent::MouseButtonRelease, QPoint(5, 5), click + step.at, step.down);
          break;
        case Act::kHandledLater:
          // The main thread gets to the next events well after the window appeared.
          g_now += 10 * std::chrono::milliseconds(interval);
          break;
        case Act::kDeactivate:
          desk.activateWindow();
          ASSERT_TRUE(WaitUntil([&] { return !window->isActiveWindow(); }));
          break;
      }
    }
    EXPECT_EQ(NewTouches(kOne), c.touches);
  }
}

TEST_F(ControlInputTest, TheHoldJudgesStampsByTheirDistanceAcrossTheWrapOfTheInputClock) {
  Preview({kOne});
  // A client left running for weeks: the window system's clock wraps to 0 after 49.7 days.
  // Each case is a click on the phone's tile stamped `opening` (negative: before the wrap),
  // which opens or raises the window, after the user's clicks elsewhere stamped `earlier`
  // (relative to it), and then presses in the window stamped `at` milliseconds after it, each
  // released 60 ms later. The cases follow each other on the clock as listed.
  struct Case {
    const char* name;
    qint64 opening;
    std::vector<qint64> earlier;
    std::vector<qint64> presses;
    std::vector<int> touches;  // what the phone gets: 0 down, 1 up
  };
  const qint64 minute = 60000;
  const qint64 days20 = 20 * 24 * 60 * minute;
  const std::vector<Case> cases = {
      {"the second press of a double click just before the wrap is held", -1000, {}, {200}, {}},
      {"a tap 1.5 s after an opening click 512 ms before the wrap reaches the phone",
       -512,
       {},
       {1500},
       {0, 1}},
      {"after the wrap the second press of a double click is held", 5000, {}, {200}, {}},
      {"after the wrap a tap 1.5 s after the opening click reaches the phone",
       20000,
       {},
       {1500},
       {0, 1}},
      {"weeks later, the second press of a double click across the next wrap is held and a tap "
       "after it reaches the phone",
       -100,
       {-2 * days20, -days20},
       {200, 1500},
       {0, 1}},
      {"a click ten minutes behind the clock begins a new count: the second press of its double "
       "click is held and a tap after it reaches the phone",
       1460 - 10 * minute,
       {},
       {200, 1500},
       {0, 1}},
      {"a press stamped more than a minute before the opening click belongs to a new count",
       300000,
       {},
       {-2 * minute},
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const qint64 at : c.earlier) {
      Hand(&desk, QEvent::MouseButtonPress, QPoint(5, 5), WrappedStamp(c.opening + at),
           Qt::LeftButton);
      Hand(&desk, QEvent::MouseButtonRelease, QPoint(5, 5), WrappedStamp(c.opening + at + 60));
    }
    OpeningClickAt(WrappedStamp(c.opening));
    CDialogLumoForm* window = OpenByClick(kOne);
    ASSERT_NE(window, nullptr);
    NewCalls(kOne);
    for (const qint64 at : c.presses) {
      Hand(window, QEvent::MouseButtonPress, QPoint(10, 20), WrappedStamp(c.opening + at),
           Qt::LeftButton);
      Hand(window, QEvent::MouseButtonRelease, QPoint(10, 20), WrappedStamp(c.opening + at + 60));
    }
    EXPECT_EQ(NewTouches(kOne), c.touches);
  }
  // The clicks of the cases after this one begin well after its last stamp.
  QTest::lastMouseTimestamp =
      std::max(QTest::lastMouseTimestamp, static_cast<int>(300000 + minute));
}

TEST_F(ControlInputTest, AViewOnlyPhoneTakesTheVolumeKeysOnly) {
  Preview({kViewOnly});
  CDialogLumoForm* window = Control(kViewOnly);
  ASSERT_NE(window, nullptr);
  NewCalls(kViewOnly);
  for (CDialogLumoForm::ControlId id :
       {CDialogLumoForm::kBackButton, CDialogLumoForm::kHomeButton,
        CDialogLumoForm::kAppSwitchButton, CDialogLumoForm::kVolumeUpButton,
        CDialogLumoForm::kVolumeDownButton}) {
    QTest::mouseClick(window->button(id), Qt::LeftButton);
  }
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::keyClick(window->picture_area(), 'q');
  Turn(window, 120);
  // The wheel waits behind the character's pause.
  ASSERT_TRUE(WaitForCalls(podsim, "p3", 4, 5));
  const std::vector<Json> calls = NewCalls(kViewOnly);
  EXPECT_TRUE(ArgsOf(calls, 3).empty());
  EXPECT_TRUE(ArgsOf(calls, 5).empty());
  // Volume up and down, then the wheel, which needs no control.
  EXPECT_EQ(ArgsOf(calls, 4),
            (std::vector<nlohmann::json>{KeyArgs(0, 24), KeyArgs(1, 24), KeyArgs(0, 25),
                                         KeyArgs(1, 25), KeyArgs(0, 92)}));
}

}  // namespace
}  // namespace sessions_test
