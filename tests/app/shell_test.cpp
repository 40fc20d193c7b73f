// The application shell: routes, localisations, the tray menu, mouse-drag scrolling and the
// root's ownership of the tray icon.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "commons/widgets/varno_style.h"
#include "l10n/app_localizations.h"
#include "provider/home_page.h"
#include "screen/home_screen.h"
#include "session_fakes.h"
#include "settings_fixture.h"
#include "shell/custom_scroll_behavior.h"
#include "shell/my_app.h"
#include "shell_fakes.h"

namespace {

using shell_test::FakeTray;
using shell_test::RecordingWindow;

TEST(Localizations, OnlyEnglishSpanishAndChineseLoad) {
  // Territory makes no difference in these rows: zh_CN and zh_TW are different locales, yet both
  // load "zh".
  const struct {
    const char* locale;
    const char* loaded;
  } supported[] = {{"en_US", "en"}, {"es_ES", "es"}, {"zh_CN", "zh"}, {"zh_TW", "zh"}};
  for (const auto& c : supported) {
    EXPECT_EQ(lookupAppLocalizations(QLocale(c.locale))->localeName(), c.loaded) << c.locale;
    EXPECT_TRUE(_AppLocalizationsDelegate().isSupported(QLocale(c.locale))) << c.locale;
  }
  // The failure line is reached when the lookup returns instead of throwing. An exception of
  // another type would leave the test body, which GoogleTest reports as a failure too.
  try {
    lookupAppLocalizations(QLocale("fr_FR"));
    ADD_FAILURE() << "French loaded";
  } catch (const UnsupportedLocaleError& error) {
    const QString text = QString::fromUtf8(error.what());
    EXPECT_TRUE(text.startsWith("AppLocalizations.delegate failed to load unsupported locale "));
    EXPECT_TRUE(text.contains("fr_FR")) << text.toStdString();
  }
  // An unsupported locale has two outcomes: the lookup above throws, while the delegate's resolve
  // falls back. For fr_FR, isSupported is false and resolve still returns the "en" texts.
  const _AppLocalizationsDelegate delegate;
  EXPECT_FALSE(delegate.isSupported(QLocale("fr_FR")));
  EXPECT_FALSE(delegate.shouldReload());
  EXPECT_EQ(delegate.resolve(QLocale("fr_FR"))->localeName(), "en");  // the first supported
  EXPECT_EQ(AppLocalizations::supportedLocales(), QStringList({"en", "es", "zh"}));
}

TEST(SystemTray, MenuTooltipAndEventsDriveTheMainWindow) {
  test_support::offscreenApplication();
  QStringList calls;
  RecordingWindow window(calls);
  auto seen = std::make_shared<FakeTray::Seen>();
  FakeTray tray(seen);
  initSystemTray(tray, window);
  EXPECT_TRUE(seen->created);
  EXPECT_TRUE(seen->iconLoaded);  // assets/images/app_icon.ico
  // The fake writes a separator as an empty label. These texts are also what choose() matches
  // below: with a changed label choose() would do nothing, and its call would be absent from the
  // list.
  EXPECT_EQ(seen->labels, QStringList({"打开", "", "最小化到托盘", "", "退出"}));
  EXPECT_EQ(seen->toolTip, "Veyra云客户端");

  tray.choose("最小化到托盘");
  tray.choose("打开");
  tray.report(SystemTray::Event::click);
  tray.report(SystemTray::Event::other);
  tray.choose("退出");
  // Five actions leave four entries: minimise gives "hide", open and the click give one "show"
  // each, exit gives "close", and Event::other adds nothing.
  EXPECT_EQ(calls, QStringList({"hide", "show", "show", "close"}));
  tray.report(SystemTray::Event::rightClick);
  EXPECT_EQ(seen->popUps, 1);
}

class Shell : public testing::Test {
 protected:
  void SetUp() override { folder.openWith({}); }

  std::unique_ptr<MyApp> makeApp() {
    return std::make_unique<MyApp>(std::make_unique<RecordingWindow>(windowCalls),
                                   std::make_unique<FakeTray>(tray),
                                   [this](ProviderContainer& container) {
                                     // The recorders keep a reference to calls, so the app must be
                                     // destroyed before the fixture. Being a local of the test
                                     // body, it is.
                                     shell_test::installRecordingNeighbours(container, calls);
                                   });
  }

  fixtures::SettingsFolder folder;
  QStringList calls;
  QStringList dialogs;
  fakes::DialogLog dialogLog{dialogs};
  QStringList windowCalls;
  // Shared with the FakeTray inside the app, so the record can still be read once the app and its
  // tray are gone.
  std::shared_ptr<FakeTray::Seen> tray = std::make_shared<FakeTray::Seen>();
};

TEST_F(Shell, EveryRouteShowsTheHomeFrameAndTheRootOwnsTheTray) {
  auto app = makeApp();
  EXPECT_EQ(app->home()->objectName(), "HomeScreen");
  EXPECT_EQ(Global::ref, &app->container());  // set from the start, for the request headers
  // The map checked below holds just "LoginScreen"; the other three names, the empty one included,
  // must reach the home frame without an entry of their own.
  for (const char* name : {"LoginScreen", "/", "DeviceScreen", ""}) {
    std::unique_ptr<QWidget> page(
        app->router().routeWithSetting({QString::fromUtf8(name)}).builder());
    EXPECT_NE(qobject_cast<HomeScreen*>(page.get()), nullptr) << name;
  }
  {
    std::unique_ptr<QWidget> unknown(app->router().unknowRouteWithSetting().builder());
    EXPECT_NE(qobject_cast<HomeScreen*>(unknown.get()), nullptr);
  }
  EXPECT_EQ(app->router().mapForApp().size(), 1u);
  EXPECT_TRUE(app->router().mapForApp().contains("LoginScreen"));
  EXPECT_EQ(app->font().family(), varnoFont(14).family());

  EXPECT_FALSE(tray->destroyed);
  app.reset();
  EXPECT_TRUE(tray->destroyed);
  EXPECT_EQ(Global::ref, nullptr);
}

TEST_F(Shell, ListsScrollByDraggingWithTheMouseAndAPlainClickStaysAClick) {
  auto app = makeApp();
  QListWidget list;
  for (int i = 0; i < 200; ++i) list.addItem(QStringLiteral("第%1项").arg(i));
  list.resize(200, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  int clicks = 0;
  QObject::connect(&list, &QListWidget::itemClicked, [&clicks] { ++clicks; });
  QWidget* viewport = list.viewport();

  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 250));
  // Twenty moves of 10 pixels, from y 240 to y 50, carry the pointer upwards, which must push the
  // content up and raise the scroll bar's value above 0.
  for (int y = 240; y >= 50; y -= 10) QTest::mouseMove(viewport, QPoint(50, y));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_GT(list.verticalScrollBar()->value(), 0);
  EXPECT_EQ(clicks, 0);  // the drag was no click

  const int scrolled = list.verticalScrollBar()->value();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);
}

}  // namespace
