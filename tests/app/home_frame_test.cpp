// The home frame: page switching through HomePageNotifier, the left bar, the title bar's user
// area and window buttons, and the page area's layout.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "commons/detached_task.h"
#include "commons/widgets/network_image.h"
#include "provider/home_page.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "screen/app_title_bar.h"
#include "screen/commons/close_windows_button.h"
#include "screen/commons/page_frame.h"
#include "screen/home_screen.h"
#include "screen/left_bar.h"
#include "session_fakes.h"
#include "settings_fixture.h"
#include "shell_fakes.h"

namespace {

// Five pages, as the home frame's page area holds them.
std::unique_ptr<QStackedWidget> pageView() {
  auto view = std::make_unique<QStackedWidget>();
  for (int i = 0; i < 5; ++i) view->addWidget(new QWidget());
  return view;
}

class HomeFrame : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});
    shell_test::installRecordingNeighbours(container, calls);
    container.read<GlobalDataNotifier>();
  }
  void TearDown() override {
    delete home;
    // The steps the case started without waiting for them (the logout's request and its clearing
    // of the tables, a page's fetch) end before what they use goes; the bound only ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([] { return detachedStepsRunning() == 0; }, 60000))
        << "a step the case started never ended";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Global::closeDatabase();
  }

  HomePageNotifier& pages() { return container.read<HomePageNotifier>(); }

  // The home frame on screen, its first frame drawn and the automatic login started (with no
  // remembered login it opens the login dialog).
  HomeScreen* showHome() {
    home = new HomeScreen(container, window);
    home->resize(1600, 900);
    home->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(home));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.isEmpty(); }, 30000));
    EXPECT_EQ(dialogs, QStringList({"show loginDialog"}));
    dialogs.clear();
    calls.clear();
    return home;
  }

  void logIn(std::optional<QString> nick) {
    container.read<UserDataNotifier>().login(
        {.token = QStringLiteral("tok"),
         .data = UserInfoData{.mobile = QStringLiteral("13800000001"), .userNick = nick}});
  }

  fixtures::SettingsFolder folder;
  QStringList calls;
  QStringList dialogs;
  fakes::DialogLog dialogLog{dialogs};
  QStringList windowCalls;
  shell_test::RecordingWindow window{windowCalls};
  ProviderContainer container;
  HomeScreen* home = nullptr;
};

TEST_F(HomeFrame, SwitchingClampsIndexesFindsKeysAndKeepsThePageForAnythingElse) {
  const auto view = pageView();
  pages().pageController().attach(view.get());
  const struct {
    const char* name;
    int from;
    HomePageSelector page;
    int active;
  } cases[] = {
      {"7 is the last page", 0, qint64(7), 4},
      {"-3 is the first page", 2, qint64(-3), 0},
      {"a key", 0, QStringLiteral("cloud"), 2},
      {"the user key", 1, QStringLiteral("user"), 4},
      {"an unknown key", 3, QStringLiteral("nowhere"), 3},
      {"a key in another case", 3, QStringLiteral("Cloud"), 3},
      {"neither number nor text", 1, std::monostate(), 1},
  };
  for (const auto& c : cases) {
    test_support::runTask(pages().switchActivePage(qint64(c.from)));
    test_support::runTask(pages().switchActivePage(c.page));
    EXPECT_EQ(pages().state().activePage, c.active) << c.name;
    EXPECT_EQ(pages().state().activePageKey(), homePagePages()[c.active].key) << c.name;
    EXPECT_EQ(view->currentIndex(), c.active) << c.name;
  }
}

TEST_F(HomeFrame, SwitchingToTheActivePagePublishesNothingButStillMovesTheAreaAndTellsPurchase) {
  const auto view = pageView();
  pages().pageController().attach(view.get());
  test_support::runTask(pages().switchActivePage(QStringLiteral("purchase")));
  EXPECT_EQ(calls, QStringList({"purchase page"}));  // no sub-page given

  int published = 0;
  Subscription watching = pages().listen([&published](const HomePageState&) { ++published; });
  view->setCurrentIndex(0);  // the area elsewhere: the switch moves it back
  test_support::runTask(pages().switchActivePage(qint64(1)));
  EXPECT_EQ(published, 0);
  EXPECT_EQ(view->currentIndex(), 1);
  EXPECT_EQ(calls, QStringList({"purchase page", "purchase page"}));

  test_support::runTask(pages().switchActivePage(QStringLiteral("device")));
  EXPECT_EQ(published, 1);
  EXPECT_EQ(calls.size(), 2);  // other pages leave the purchase page alone
}

TEST_F(HomeFrame, ASwitchBeforeThePageAreaExistsMovesItOnceAttachedUnlessDisposedFirst) {
  bool ended = false;
  auto waiting = [&ended](QCoro::Task<void> task) -> QCoro::Task<void> {
    co_await std::move(task);
    ended = true;
  };
  auto first = waiting(pages().switchActivePage(qint64(2)));
  EXPECT_EQ(pages().state().activePage, 2);  // the state changes at once
  // The wait looks for the page area every 50 ms. A timer armed after it began and due after its
  // first look fires after that look (due timers fire in the order of their due times).
  bool looked = false;
  QTimer::singleShot(std::chrono::milliseconds(100), Qt::PreciseTimer,
                     [&looked] { looked = true; });
  ASSERT_TRUE(QTest::qWaitFor([&looked] { return looked; }, 30000));
  EXPECT_FALSE(ended);  // still waiting for the page area

  const auto view = pageView();
  pages().pageController().attach(view.get());
  ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
  EXPECT_EQ(view->currentIndex(), 2);

  // A notifier disposed while its switch waits leaves the area where it was.
  ProviderContainer other;
  shell_test::installRecordingNeighbours(other, calls);
  auto& notifier = other.read<HomePageNotifier>();
  ended = false;
  auto second = waiting(notifier.switchActivePage(qint64(3)));
  notifier.dispose();
  ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
  EXPECT_EQ(notifier.state().activePage, 3);
  EXPECT_FALSE(notifier.pageController().hasClients());
}

TEST_F(HomeFrame, LaysOutTheTitleBarTheLeftBarAndTheFivePages) {
  showHome();
  EXPECT_EQ(home->titleBar()->height(), 50);
  EXPECT_EQ(home->titleBar()->width(), 1600);
  EXPECT_EQ(home->leftBar()->width(), 60);
  EXPECT_EQ(home->leftBar()->geometry().top(), 50);
  ASSERT_EQ(home->pageView()->count(), 5);
  EXPECT_TRUE(pages().pageController().hasClients());
  EXPECT_EQ(home->pageView()->currentIndex(), 0);
  // Only the page on screen is built; the others are built when first shown (their own tests
  // cover what they load), here without showing them so that none of them asks for data.
  auto* device = qobject_cast<PageFrame*>(home->page(0));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->title(), "设备");
  EXPECT_EQ(device->parentWidget(), home->pageView()->widget(0));
  EXPECT_EQ(device->geometry(), home->pageView()->widget(0)->rect());
  for (int i = 1; i < 5; ++i) EXPECT_EQ(home->page(i), nullptr) << i;
}

TEST_F(HomeFrame, LeftBarListsFourPagesAndDrawsTheActiveOneInTheAccent) {
  showHome();
  const auto& items = home->leftBar()->items();
  ASSERT_EQ(items.size(), 4);
  QStringList names;
  for (auto* item : items) names << item->name();
  EXPECT_EQ(names, QStringList({"设备", "购买", "上传", "客服"}));
  EXPECT_EQ(items[0]->icon(), "assets/svg/left_bar_device_active.svg");
  EXPECT_EQ(items[0]->nameStyle().color, QColor::fromRgba(0xFF5F2FF9));
  EXPECT_TRUE(items[0]->nameStyle().bold);
  EXPECT_EQ(items[0]->background(), QColor(Qt::white));
  EXPECT_EQ(items[2]->icon(), "assets/svg/left_bar_cloud_inactive.svg");
  EXPECT_EQ(items[2]->nameStyle().color, QColor::fromRgba(0xFF737689));
  EXPECT_FALSE(items[2]->nameStyle().bold);
  EXPECT_FALSE(items[2]->background().has_value());

  // The look follows the active page, whoever switched it.
  test_support::runTask(pages().switchActivePage(QStringLiteral("cloud")));
  EXPECT_EQ(items[2]->icon(), "assets/svg/left_bar_cloud_active.svg");
  EXPECT_EQ(items[0]->icon(), "assets/svg/left_bar_device_inactive.svg");
}

TEST_F(HomeFrame, LeftBarTapsOpenTheLoginDialogWhileLoggedOutAndSwitchOnceLoggedIn) {
  showHome();
  const auto& items = home->leftBar()->items();
  QTest::mouseClick(items[1], Qt::LeftButton);
  QTest::mouseClick(items[3], Qt::LeftButton);
  EXPECT_EQ(dialogs, QStringList({"show loginDialog", "show loginDialog"}));
  EXPECT_EQ(pages().state().activePage, 0);

  logIn(QStringLiteral("nick"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return home->pageView()->currentIndex() == 0; }, 30000));
  dialogs.clear();
  QTest::mouseClick(items[2], Qt::LeftButton);
  EXPECT_EQ(pages().state().activePage, 2);
  EXPECT_EQ(home->pageView()->currentIndex(), 2);
  QTest::mouseClick(items[2], Qt::LeftButton);  // the active entry: nothing
  EXPECT_EQ(pages().state().activePage, 2);
  EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(HomeFrame, UserAreaShowsWhoIsLoggedInAndLeadsToTheUserPageOrTheLoginDialog) {
  showHome();
  TitleBarUserArea* area = home->titleBar()->userArea();
  EXPECT_EQ(area->text(), "未登录");
  EXPECT_FALSE(area->avatar()->showsPicture());  // the default avatar
  EXPECT_EQ(area->avatar()->url(), "");
  QTest::mouseClick(area, Qt::LeftButton);
  EXPECT_EQ(dialogs, QStringList({"show loginDialog"}));
  EXPECT_EQ(pages().state().activePage, 0);

  logIn(std::nullopt);
  EXPECT_EQ(area->text(), "请设置用户名");
  QTest::mouseClick(area, Qt::LeftButton);
  EXPECT_EQ(pages().state().activePage, 4);
  EXPECT_EQ(dialogs.size(), 1);

  logIn(QStringLiteral("小王"));
  EXPECT_EQ(area->text(), "小王");
  container.read<UserDataNotifier>().logoutAndClean();
  EXPECT_EQ(area->text(), "未登录");
}

TEST_F(HomeFrame, TitleBarButtonsDriveTheWindowAndTheRestOfTheBarDragsIt) {
  showHome();
  AppTitleBar* bar = home->titleBar();
  EXPECT_FALSE(bar->isMaximizedFlag());
  QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton);
  QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
  EXPECT_TRUE(bar->isMaximizedFlag());
  EXPECT_EQ(bar->maximizeButton()->kind(), WindowCaptionButton::Kind::restore);
  QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
  EXPECT_FALSE(bar->isMaximizedFlag());
  EXPECT_EQ(bar->maximizeButton()->kind(), WindowCaptionButton::Kind::maximize);
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(600, 25));  // empty space of the bar
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(600, 25));
  EXPECT_EQ(windowCalls, QStringList({"minimize", "maximize", "restore", "startDragging"}));

  // A window already maximised when the bar is made starts with the restore button.
  window.maximized = true;
  AppTitleBar maximized(container, window);
  EXPECT_TRUE(maximized.isMaximizedFlag());
  EXPECT_EQ(maximized.maximizeButton()->kind(), WindowCaptionButton::Kind::restore);
}

}  // namespace
