// The purchase screen: its tabs drive the page view, pages are made afresh when they come into
// view, and the tab held survives leaving the screen.
#include <QTest>

#include "commons/widgets/page_controller.h"
#include "commons/widgets/page_view.h"
#include "provider/device_purchase.h"
#include "purchase_test_support.h"
#include "screen/commons/vertical_text_tab.h"
#include "screen/home_pages.h"
#include "screen/purchase/page/exchange/exchange_device.h"
#include "screen/purchase/page/purchase_device.h"
#include "screen/purchase/page/renew_device.h"
#include "screen/purchase/purchase_screen.h"

namespace {

using namespace purchase_test;

// The base SetUp has to run first, because it starts the fake service that the catalogue route is
// set on. The route must be in place before a test opens the screen, which loads the catalogue.
// One SPU with one category and one SKU is enough to fill the purchase page.
class PurchaseScreenTest : public PurchaseTest {
 protected:
  void SetUp() override {
    PurchaseTest::SetUp();
    route("GET", "/api/goods/v3/goods/allInfoCategoryPC",
          catalogue(Json::array(
              {spu("A", Json::array({category("c1", "Android", Json::array({sku("s", 1)}))}))})));
  }
  // The screen becomes a child of the host, so TearDown deletes it with the host, before the
  // container it refers to goes. A test may also delete it earlier.
  PurchaseScreen* open() {
    auto* screen = new PurchaseScreen(*container, host.get());
    screen->resize(1300, 850);
    screen->show();
    return screen;
  }
  DevicePurchaseNotifier& notifier() { return container->read<DevicePurchaseNotifier>(); }
};

TEST_F(PurchaseScreenTest, OpensOnThePurchaseTabAndMovesByItsTabs) {
  PurchaseScreen* screen = open();
  const QList<VerticalTextTabItem*>& tabs = screen->tabs()->items();
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_EQ(tabs[0]->label(), QStringLiteral("设备购买"));
  EXPECT_EQ(tabs[1]->label(), QStringLiteral("设备续费"));
  EXPECT_EQ(tabs[2]->label(), QStringLiteral("兑换管理"));
  EXPECT_TRUE(tabs[0]->isSelected());
  EXPECT_NE(qobject_cast<PurchaseDevice*>(screen->pages()->pageWidget(0)), nullptr);
  // This waits in real time for the loading overlay to go, so the request is over before the test
  // clock is moved.
  waitUntil([this] { return !loadingText(); }, "the catalogue");

  QTest::mouseClick(tabs[1], Qt::LeftButton);
  EXPECT_EQ(notifier().state().pageIndex, 1);
  EXPECT_TRUE(tabs[1]->isSelected());
  EXPECT_FALSE(tabs[0]->isSelected());
  EXPECT_TRUE(screen->pages()->isAnimating());
  // The slide takes 300 ms of the test clock. Settling afterwards delivers deferred deletes, so
  // the checks below see just the page that stayed.
  advance(300ms);
  settle();
  EXPECT_EQ(screen->pages()->currentPage(), 1);
  EXPECT_NE(qobject_cast<RenewDevice*>(screen->pages()->pageWidget(1)), nullptr);
  EXPECT_EQ(screen->pages()->pageWidget(0), nullptr);

  // A tap on the selected tab does nothing.
  QTest::mouseClick(tabs[1], Qt::LeftButton);
  EXPECT_FALSE(screen->pages()->isAnimating());
}

TEST_F(PurchaseScreenTest, TheHomeFrameHostsItAsItsPurchasePage) {
  QWidget* page = buildHomePage(1, *container);
  page->setParent(host.get());
  auto* screen = qobject_cast<PurchaseScreen*>(page);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->tabs()->items().size(), 3);
  waitUntil([this] { return !loadingText(); }, "the catalogue");
}

TEST_F(PurchaseScreenTest, TheTabHeldSurvivesLeavingTheScreen) {
  PurchaseScreen* screen = open();
  // Passing false makes the view jump, so no clock step is needed before the task ends.
  run(notifier().switchActivePage(1, false));
  delete screen;  // the home frame shows another page
  settle();
  // The page controller belongs to the notifier and outlives the screen. Having no clients shows
  // that the deleted view let go of it.
  EXPECT_FALSE(notifier().pageController()->hasClients());

  screen = open();  // and comes back: the home frame asks for the tab held
  EXPECT_TRUE(screen->tabs()->items()[1]->isSelected());
  // Without an argument the switch keeps the tab held, here 1. It animates, so the clock is moved
  // by the 300 ms of the slide before the task is awaited.
  auto back = notifier().switchActivePage();
  advance(300ms);
  run(std::move(back));
  EXPECT_EQ(screen->pages()->currentPage(), 1);
  EXPECT_NE(qobject_cast<RenewDevice*>(screen->pages()->pageWidget(1)), nullptr);
}

TEST_F(PurchaseScreenTest, ARequestBeforeTheScreenExistsWaitsForIt) {
  auto request = notifier().switchActivePage(QStringLiteral("renew"));
  // Ten seconds is well inside the 60 s for which a switch waits for a page view, so the request
  // is still alive when the screen opens.
  advance(10s);
  PurchaseScreen* screen = open();
  // The waiting switch looks for the view every 50 ms, so one such step is enough to start the
  // slide.
  advance(50ms);
  EXPECT_TRUE(screen->pages()->isAnimating());
  advance(300ms);
  run(std::move(request));
  EXPECT_EQ(screen->pages()->currentPage(), 1);
  EXPECT_TRUE(screen->tabs()->items()[1]->isSelected());
  // The exchange tab is the exchange page.
  auto exchange = notifier().switchActivePage(QStringLiteral("exchange"), false);
  run(std::move(exchange));
  EXPECT_NE(qobject_cast<ExchangeDevice*>(screen->pages()->pageWidget(2)), nullptr);
}

}  // namespace
