// The goods selection lists and the number stepper as the customer sees them: package cards,
// the SPU strip's widths and arrows, which lists show, and the pay-type chips per tab.
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "offscreen_app.h"
#include "provider/device_purchase.h"
#include "provider/device_renew.h"
#include "purchase_test_support.h"
#include "screen/purchase/widget/category_list.h"
#include "screen/purchase/widget/feature_list.h"
#include "screen/purchase/widget/pay_type_list.h"
#include "screen/purchase/widget/sku_list_widget.h"
#include "screen/purchase/widget/spu_list.h"

namespace {

using namespace purchase_test;

// The first test builds package cards straight from JSON and checks their texts; the others run
// the real list widgets on one container. A catalogue loaded through DevicePurchaseNotifier
// reaches the lists through its state, and a click on an item writes back to that notifier or, on
// the renewal tab, to DeviceRenewNotifier. The state can be read right after a click, but the
// event loop must settle before the items are asked which one is selected.
SkuList skuOf(const Json& json) { return SkuList::fromJson(json); }

// A plain test without the fixture, so it has to create the application itself before any widget.
TEST(SkuItemTest, CardTexts) {
  test_support::offscreenApplication();
  struct Case {
    Json sku;
    QString days;
    QString symbol;
    QString price;
    QString basePrice;
    QString perDay;
    std::optional<QString> slogan;
  };
  // The price keeps the form of its JSON number, so 90 stays "90" and 30.0 stays "30.0", while the
  // base price always has a decimal: 39 gives "原价39.0". The daily price has two decimals: 29.9
  // over 7 days is 4.27. For 6 hours at 3 it is 3 / 6 x 24 = 12.00. A missing currency symbol
  // falls back to "￥", null numbers count as zero, and a slogan of spaces counts as none.
  const std::vector<Case> cases{
      {{{"seconds", 30 * 86400}, {"lowPrice", 90}}, "30天", "￥", "90", "原价0.0", "≈3.00/天", {}},
      {{{"seconds", 7 * 86400},
        {"lowPrice", 29.9},
        {"basePrice", 39},
        {"currencySymbol", "$"},
        {"slogan", "限时"}},
       "7天",
       "$",
       "29.9",
       "原价39.0",
       "≈4.27/天",
       QStringLiteral("限时")},
      {{{"seconds", 86400}, {"lowPrice", 30.0}, {"currencySymbol", ""}, {"slogan", "   "}},
       "1天",
       "",
       "30.0",
       "原价0.0",
       "≈30.00/天",
       {}},
      {{{"seconds", nullptr}, {"lowPrice", nullptr}},
       "0天",
       "￥",
       "0.0",
       "原价0.0",
       "≈0.00/天",
       {}},
      // Under a day: the price of a day at the hourly rate, or the price under an hour.
      {{{"seconds", 6 * 3600}, {"lowPrice", 3}}, "0天", "￥", "3", "原价0.0", "≈12.00/天", {}},
      {{{"seconds", 1800}, {"lowPrice", 2}}, "0天", "￥", "2", "原价0.0", "≈2.00/天", {}},
  };
  for (const Case& c : cases) {
    const SkuItem card(skuOf(c.sku), false, {});
    // The SKU's JSON is printed on failure, because the loop alone would not say which case broke.
    EXPECT_EQ(card.dayText(), c.days) << c.sku.dump();
    EXPECT_EQ(card.symbolText(), c.symbol) << c.sku.dump();
    EXPECT_EQ(card.priceText(), c.price) << c.sku.dump();
    EXPECT_EQ(card.basePriceText(), c.basePrice) << c.sku.dump();
    EXPECT_EQ(card.perDayText(), c.perDay) << c.sku.dump();
    EXPECT_EQ(card.slogan(), c.slogan) << c.sku.dump();
  }
}

class SelectionListsTest : public PurchaseTest {
 protected:
  // Returns once the sync has ended. A second call replaces the route and the catalogue, which
  // lets a test change the data under lists that already exist.
  void load(const Json& spus) {
    route("GET", "/api/goods/v3/goods/allInfoCategoryPC", catalogue(spus));
    run(container->read<DevicePurchaseNotifier>().syncGoodsInfo());
  }
  // Each SPU gets one category with one package, one feature and one game, so that every list has
  // something to show. The numbered names and ids keep the SPUs apart.
  static Json spus(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
      list.push_back(spu("S" + std::to_string(i),
                         Json::array({category("c" + std::to_string(i), "Android",
                                               Json::array({sku("k" + std::to_string(i), 9)}),
                                               {{"param", Json::array({{{"description", "多开"}}})},
                                                {"games", Json::array({{{"name", "王者"}}})}})})));
    }
    return list;
  }
  // A list in a shown frame, as on a page: the list decides itself whether it shows.
  template <class List, class... Args>
  List* make(Args... args) {
    // The frame belongs to host and the list to the frame, so tests never delete what make()
    // returns.
    auto* frame = new QWidget(host.get());
    frame->resize(1200, 600);
    auto* list = new List(*container, args..., frame);
    // No layout manages the frame, so the list is given its width here; the SPU strip's numbers
    // depend on these 1200 pixels.
    list->resize(1200, list->sizeHint().height());
    frame->show();
    settle();
    return list;
  }
};

TEST_F(SelectionListsTest, SpuStripSharesItsWidthAndShowsArrowsForMore) {
  load(spus(3));
  auto* strip = make<SpuList>(80);
  ASSERT_EQ(strip->items().size(), 3);
  // Three items share the strip evenly: 1200 / 3 = 400. Everything fits, so neither arrow shows.
  EXPECT_EQ(strip->items()[0]->width(), 400);
  EXPECT_FALSE(strip->showsLeftArrow());
  EXPECT_FALSE(strip->showsRightArrow());
  EXPECT_TRUE(strip->items()[0]->isSelected());

  load(spus(6));
  strip->resize(1000, 80);
  settle();
  ASSERT_EQ(strip->items().size(), 6);
  // An even share would be 1000 / 6, about 166, but the items stay at 260. Together they take
  // 1560, which is 560 more than the strip, so the right arrow appears.
  EXPECT_EQ(strip->itemWidth(), 260);
  EXPECT_FALSE(strip->showsLeftArrow());
  EXPECT_TRUE(strip->showsRightArrow());

  // Each arrow moves by half the strip's width, and the strip stops at its end.
  QTest::mouseClick(strip->rightArrow(), Qt::LeftButton);
  // Halfway through the movement the offset must lie strictly between its ends, which shows that
  // the strip slides instead of jumping.
  advance(150ms);
  EXPECT_GT(strip->offset(), 0);
  EXPECT_LT(strip->offset(), 500);
  advance(150ms);
  EXPECT_EQ(strip->offset(), 500);
  EXPECT_TRUE(strip->showsLeftArrow());
  EXPECT_TRUE(strip->showsRightArrow());
  QTest::mouseClick(strip->rightArrow(), Qt::LeftButton);
  advance(300ms);
  // Another 500 would reach 1000, but the offset is capped at 1560 - 1000 = 560, where the last
  // item ends at the strip's edge.
  EXPECT_EQ(strip->offset(), 6 * 260 - 1000);
  EXPECT_FALSE(strip->showsRightArrow());
  QTest::mouseClick(strip->leftArrow(), Qt::LeftButton);
  advance(300ms);
  // Half a strip back from the capped end: 560 - 500 = 60, not a return to the earlier 500.
  EXPECT_EQ(strip->offset(), 60);

  QTest::mouseClick(strip->items()[2], Qt::LeftButton);
  EXPECT_EQ(container->read<DevicePurchaseNotifier>().state().spuIndex, 2);
  settle();
  EXPECT_TRUE(strip->items()[2]->isSelected());
}

TEST_F(SelectionListsTest, WithoutACatalogueOnlyThePayTypesShow) {
  // The lists are made before any catalogue exists, so the load below must make these same widgets
  // appear.
  auto* features = make<FeatureList>();
  auto* games = make<GameList>();
  auto* categories = make<CategoryList>();
  auto* packages = make<SkuListWidget>(SkuListType::purchase);
  auto* payTypes = make<PayTypeList>(std::function<bool()>());
  auto* strip = make<SpuList>(80);
  EXPECT_TRUE(features->isHidden());
  EXPECT_TRUE(games->isHidden());
  EXPECT_TRUE(categories->isHidden());
  EXPECT_TRUE(packages->isHidden());
  // The pay types do not come from the catalogue, so both chips are there from the start.
  EXPECT_FALSE(payTypes->isHidden());
  EXPECT_EQ(payTypes->items().size(), 2);
  EXPECT_TRUE(strip->items().isEmpty());

  load(spus(1));
  EXPECT_FALSE(features->isHidden());
  EXPECT_FALSE(games->isHidden());
  EXPECT_FALSE(categories->isHidden());
  EXPECT_FALSE(packages->isHidden());
  EXPECT_EQ(features->title(), QStringLiteral("支持功能"));
  EXPECT_EQ(games->title(), QStringLiteral("适配游戏"));
  EXPECT_EQ(categories->title(), QStringLiteral("请选择系统版本"));
  EXPECT_EQ(packages->title(), QStringLiteral("请选择套餐"));
  EXPECT_EQ(payTypes->title(), QStringLiteral("请选择支付方式"));
}

TEST_F(SelectionListsTest, ChipsFollowTheActiveTabsState) {
  // The two categories hold different numbers of packages, two and one, so the package count shows
  // which category is active.
  load(Json::array({spu(
      "A", Json::array({category("c1", "Android 10", Json::array({sku("k1", 5), sku("k2", 6)})),
                        category("c2", "Android 12", Json::array({sku("k3", 7)}))}))}));
  auto* categories = make<CategoryList>();
  auto* packages = make<SkuListWidget>(SkuListType::purchase);
  auto* payTypes = make<PayTypeList>(std::function<bool()>());
  DevicePurchaseNotifier& purchase = container->read<DevicePurchaseNotifier>();

  ASSERT_EQ(categories->items().size(), 2);
  QTest::mouseClick(categories->items()[1], Qt::LeftButton);
  EXPECT_EQ(purchase.state().categoryId, QStringLiteral("c2"));
  settle();
  EXPECT_TRUE(qobject_cast<CategoryItem*>(categories->items()[1])->isSelected());
  // Choosing c2 also changes the package list, which now holds only k3.
  ASSERT_EQ(packages->items().size(), 1);

  QTest::mouseClick(payTypes->items()[1], Qt::LeftButton);
  EXPECT_EQ(purchase.state().payTypeCode, 2);
  settle();
  EXPECT_TRUE(qobject_cast<PayTypeItem*>(payTypes->items()[1])->isSelected());

  // The renewal tab: its own pay type, and no categories.
  auto toRenew = purchase.switchActivePage(1, false);
  advance(61s);
  run(std::move(toRenew));
  settle();
  EXPECT_TRUE(categories->isHidden());
  // The purchase tab's choice of the second chip does not carry over; the chips now show the
  // renewal notifier's own pay type.
  EXPECT_TRUE(qobject_cast<PayTypeItem*>(payTypes->items()[0])->isSelected());
  QTest::mouseClick(payTypes->items()[1], Qt::LeftButton);
  EXPECT_EQ(container->read<DeviceRenewNotifier>().state().payTypeCode, 2);

  // The exchange tab: WeChat Pay shown as chosen, taps ignored.
  auto toExchange = purchase.switchActivePage(2, false);
  advance(61s);
  run(std::move(toExchange));
  settle();
  // Both notifiers hold 2 by now, yet the first chip is shown as chosen, so the display here does
  // not follow either state.
  EXPECT_TRUE(qobject_cast<PayTypeItem*>(payTypes->items()[0])->isSelected());
  // Both chips are tapped because the first would change a stored 2 if its tap got through, and
  // the second would move the shown selection.
  QTest::mouseClick(payTypes->items()[0], Qt::LeftButton);
  QTest::mouseClick(payTypes->items()[1], Qt::LeftButton);
  EXPECT_EQ(purchase.state().payTypeCode, 2);
  EXPECT_EQ(container->read<DeviceRenewNotifier>().state().payTypeCode, 2);
  settle();
  EXPECT_TRUE(qobject_cast<PayTypeItem*>(payTypes->items()[0])->isSelected());
}

}  // namespace
