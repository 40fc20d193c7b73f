// Closing the main window: the close-window dialog, its radio pair and "不再提示" stored at
// once, and the close button acting without the dialog once asked not to ask again.
#include <gtest/gtest.h>

#include <QTest>

#include "commons/utils/overlay/overlay_host.h"
#include "fake_clock.h"
#include "provider/global_data.h"
#include "screen/commons/check_box_state_color.h"
#include "screen/commons/close_windows_button.h"
#include "settings_fixture.h"
#include "shell_fakes.h"

namespace {

using namespace std::chrono_literals;

// Drives closing the main window through its real close button, dialog and settings, with a fake
// clock and a window that records the calls it receives. A test presses the button, finds the open
// dialog through the overlay host and taps its controls. It then compares the tick boxes, the
// stored settings and the recorded window calls. The clock stands still unless a helper advances
// it, so each press or tap is followed by a step that lets animations finish. A separate test
// checks how a tick box picks its fill colour.
class CloseWindow : public testing::Test {
 protected:
  void SetUp() override {
    folder.start();  // a first run: every setting at its default
    shell_test::installRecordingNeighbours(container, calls);
    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    OverlayHost::instance().install(host.get());
  }
  void TearDown() override {
    // The host goes first, then the clock runs on for timers still pending, and last the deferred
    // deletions are flushed, since no event loop runs here to do it.
    host.reset();
    clock.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Presses the close button; the press goes on in the background while the dialog is open.
  void pressClose() {
    // Reset for each press, so a second press in the same test cannot pass on the first one's
    // result.
    pressed = false;
    pressAndNote(&container, &window, &pressed);
    clock.advance(300ms);  // the dialog fades in
  }
  // The task starts running when called and goes on after its handle is dropped. The flag is set
  // only once the whole close sequence has ended, so it stays false while the dialog waits for an
  // answer.
  static QCoro::Task<void> pressAndNote(ProviderContainer* container, AppWindow* window,
                                        bool* ended) {
    auto task = MyCloseWindowsButton::closePressed(container, window);
    co_await std::move(task);
    *ended = true;
  }
  // Looks at the topmost dialog only, which may be the wanted widget itself or a wrapper holding
  // it. Gives null when no dialog is open.
  CloseWindowDialog* dialog() const {
    const auto contents = OverlayHost::instance().dialogContents();
    if (contents.isEmpty()) return nullptr;
    if (auto* shown = qobject_cast<CloseWindowDialog*>(contents.last())) return shown;
    return contents.last()->findChild<CloseWindowDialog*>();
  }
  // A setting that is missing or not a bool also reads as false, so only a true result proves that
  // something was stored.
  static bool setting(const char* key) {
    const SettingValue stored = Global::getPersistentData(QString::fromUtf8(key));
    const bool* value = stored.get<bool>();
    return value != nullptr && *value;
  }
  void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    clock.advance(300ms);
  }

  test_support::FakeClock clock;
  fixtures::SettingsFolder folder;
  QStringList calls;
  QStringList windowCalls;
  // Declared after the list it records into, so the list is built before it and destroyed after
  // it.
  shell_test::RecordingWindow window{windowCalls};
  ProviderContainer container;
  std::unique_ptr<QWidget> host;
  bool pressed = false;
};

TEST_F(CloseWindow, FirstCloseAsksWithHidingToTheTrayTickedAndConfirmingHides) {
  pressClose();
  CloseWindowDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(OverlayHost::instance().dialogTags(), QStringList({CloseWindowDialog::tag}));
  EXPECT_FALSE(shown->quitBox()->value());
  EXPECT_TRUE(shown->trayBox()->value());
  EXPECT_FALSE(shown->silentBox()->value());
  EXPECT_TRUE(windowCalls.isEmpty());

  tap(shown->confirmButton());
  EXPECT_TRUE(pressed);
  EXPECT_EQ(windowCalls, QStringList({"hide"}));
  EXPECT_TRUE(OverlayHost::instance().dialogTags().isEmpty());
}

TEST_F(CloseWindow, TheTwoChoicesActAsARadioPairStoredTheMomentTheyAreTicked) {
  pressClose();
  CloseWindowDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  tap(shown->quitBox());
  EXPECT_TRUE(setting("quitOnClose"));
  EXPECT_TRUE(shown->quitBox()->value());
  EXPECT_FALSE(shown->trayBox()->value());
  EXPECT_EQ(folder.onDisk()->quitOnClose(), true);  // saved before any confirmation

  tap(shown->quitBox());  // unticking one ticks the other
  EXPECT_FALSE(setting("quitOnClose"));
  EXPECT_TRUE(shown->trayBox()->value());
  tap(shown->trayBox());  // unticking the tray box ticks quit
  EXPECT_TRUE(setting("quitOnClose"));
  EXPECT_TRUE(shown->quitBox()->value());
  EXPECT_FALSE(shown->trayBox()->value());
  EXPECT_TRUE(windowCalls.isEmpty());
}

TEST_F(CloseWindow, QuitWithoutAskingAgainQuitsAtOnceAtTheNextStart) {
  pressClose();
  CloseWindowDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  tap(shown->quitBox());
  tap(shown->silentBox());
  EXPECT_TRUE(shown->silentBox()->value());
  tap(shown->confirmButton());
  EXPECT_EQ(windowCalls, QStringList({"close"}));

  folder.close();
  folder.start();  // the next run reads the stored settings
  // Drops the "close" recorded by the first run, so the later check sees only what the second
  // press did.
  windowCalls.clear();
  pressClose();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(windowCalls, QStringList({"close"}));
}

TEST_F(CloseWindow, ClosingTheDialogByItsIconKeepsWhatWasTickedAndLeavesTheWindow) {
  pressClose();
  CloseWindowDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  tap(shown->silentBox());
  tap(shown->closeIcon());
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(windowCalls.isEmpty());
  EXPECT_TRUE(setting("closeSilently"));

  pressClose();  // no dialog now: the stored choice, hiding to the tray
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(windowCalls, QStringList({"hide"}));
}

TEST_F(CloseWindow, ADialogRedrawsWhenTheSettingChangesElsewhere) {
  pressClose();
  CloseWindowDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  // The user centre's pair writes the same setting through the same notifier.
  container.read<GlobalDataNotifier>().setPersistentData(QStringLiteral("quitOnClose"), true);
  // Checked with no clock step after the write, so the boxes must follow the setting at once.
  EXPECT_TRUE(shown->quitBox()->value());
  EXPECT_FALSE(shown->trayBox()->value());
}

TEST(CheckBoxDefaultOverlay, ResolvesTheFillByStateInOrder) {
  const QColor accent = QColor::fromRgba(0xFF5F2FF9);
  QColor faded = accent;
  // The faded fill keeps the accent's red, green and blue and lowers only the alpha, to 0.8 of
  // full, about 204 of 255.
  faded.setAlphaF(0.8f);
  const CheckBoxDefaultOverlay overlay(accent);
  const struct {
    CheckBoxStates states;
    std::optional<QColor> fill;
  } cases[] = {
      {CheckBoxState::hovered, faded},
      {CheckBoxState::focused, faded},
      {CheckBoxState::hovered | CheckBoxState::selected, faded},
      {CheckBoxState::pressed, accent},
      {CheckBoxState::selected, accent},
      {CheckBoxState::pressed | CheckBoxState::selected, accent},
      {{}, std::nullopt},
  };
  // Hovered with selected gives the faded fill, so hover is decided before selection, while no
  // state at all gives no fill. The number printed on failure is the state's flag bits.
  for (const auto& c : cases) EXPECT_EQ(overlay.resolve(c.states), c.fill) << int(c.states);
}

}  // namespace
