// The purchase state's normalisation and derived values, its setters and tab switches, the
// catalogue load against the fake service, and the renewal state derived from the device tree.
#include <QElapsedTimer>

#include "commons/network/model/response/purchase/goods_response_data.h"
#include "commons/widgets/page_view.h"
#include "provider/device_purchase.h"
#include "provider/device_purchase_pages.h"
#include "provider/device_renew.h"
#include "provider/neighbour_defaults.h"
#include "provider/scheduled_task.h"
#include "purchase_test_support.h"

namespace {

using namespace purchase_test;

// Two SPUs: A with categories c1 (SKUs s1, s2, s3 at 10, 20, 30) and c2 (s4, s5 at 19.9, 5);
// B with c1 (one SKU s6) and c3 (no SKU at all).
Json twoSpus() {
  // The id c1 appears under both SPUs so that a change of SPU can keep the category, while c2
  // exists under A alone and so forces a fallback. The empty c3 is a category with nothing to buy.
  return Json::array(
      {spu("A", Json::array(
                    {category("c1", "Android 10",
                              Json::array({sku("s1", 10), sku("s2", 20), sku("s3", 30)})),
                     category("c2", "Android 12", Json::array({sku("s4", 19.9), sku("s5", 5)}))})),
       spu("B", Json::array({category("c1", "Android 10 B", Json::array({sku("s6", 66)})),
                             category("c3", "Android 13", Json::array())}))});
}

// The JSON goes through the response decoder, so tests work on the same records as a real load.
// The data field is dereferenced unchecked; catalogue() always writes it. Each call builds a
// separate shared list, even for equal JSON, which is how the tests below hand over a new
// catalogue.
GoodsCatalogue goodsOf(const Json& spus) {
  return std::make_shared<const std::vector<GoodsResponseData>>(
      *GoodsInfoResponse::fromJson(catalogue(spus)).data);
}

// Setting the goods goes through copyWith and so already normalises: with the default SPUs the
// result is SPU 0, category c1, SKU 0 and quantity 1.
DevicePurchaseState loaded(const Json& spus = twoSpus()) {
  return DevicePurchaseState{}.copyWith({.goods = goodsOf(spus)});
}

// These are the four fields that normalisation may change. The rows below fill them by position,
// so their order matters.
struct Choice {
  int spuIndex;
  QString categoryId;
  int skuIndex;
  int purchaseNumber;
};

void expectChoice(const DevicePurchaseState& state, const Choice& expected, const char* name) {
  EXPECT_EQ(state.spuIndex, expected.spuIndex) << name;
  EXPECT_EQ(state.categoryId, expected.categoryId) << name;
  EXPECT_EQ(state.skuIndex, expected.skuIndex) << name;
  EXPECT_EQ(state.purchaseNumber, expected.purchaseNumber) << name;
}

// The rows show three rules. The quantity is 0 when the chosen position has no SKU and at least 1
// when it has one. A category or SKU position carried over from an earlier choice falls back to
// the first when it no longer fits. An index given explicitly is stored as it is, even out of
// range: 9 stays 9 and leaves the quantity at 0. The fresh record has quantity 1 just because it
// has not been through copyWith yet.
TEST(DevicePurchaseStateTest, CopiesNormaliseTheChoices) {
  struct Case {
    const char* name;
    // A function instead of a finished state, so each state is built when its row is checked.
    std::function<DevicePurchaseState()> make;
    Choice expected;
  };
  const std::vector<Case> cases{
      {"fresh record keeps its defaults", [] { return DevicePurchaseState{}; }, {0, "", 0, 1}},
      {"any copy before a catalogue",
       [] { return DevicePurchaseState{}.copyWith({}); },
       {0, "", 0, 0}},
      {"quantity set before a catalogue",
       [] { return DevicePurchaseState{}.copyWith({.purchaseNumber = 5}); },
       {0, "", 0, 0}},
      {"new catalogue starts at its head",
       [] {
         // The choice is moved away from the head first. Without that, the reset to SPU 0 and SKU
         // 0 could not be told from values that were never changed.
         return loaded()
             .copyWith({.spuIndex = 1, .skuIndex = 2})
             .copyWith({.goods = goodsOf(twoSpus())});
       },
       {0, "c1", 0, 1}},
      {"first category without SKUs gives quantity 0",
       [] {
         // The category is still chosen by its id; the missing SKU affects the quantity alone.
         return loaded(Json::array({spu("X", Json::array({category("e", "E", Json::array())}))}));
       },
       {0, "e", 0, 0}},
      {"quantity below 1 stays 1 while a SKU exists",
       [] { return loaded().copyWith({.purchaseNumber = 0}); },
       {0, "c1", 0, 1}},
      {"another SPU keeps a category of the same id",
       [] { return loaded().copyWith({.spuIndex = 1}); },
       {1, "c1", 0, 1}},
      {"another SPU without that category takes its first",
       [] { return loaded().copyWith({.categoryId = "c2"}).copyWith({.spuIndex = 1}); },
       {1, "c1", 0, 1}},
      {"category with fewer SKUs moves to the first",
       [] { return loaded().copyWith({.skuIndex = 2}).copyWith({.categoryId = "c2"}); },
       {0, "c2", 0, 1}},
      {"category with enough SKUs keeps the position",
       [] {
         // Position 1 is valid in c2, which has two SKUs, and also in c1, which has three, so it
         // is kept. The row before the last one goes the other way: position 2 of c1 does not
         // exist in c2 and becomes 0.
         return loaded()
             .copyWith({.categoryId = "c2"})
             .copyWith({.skuIndex = 1})
             .copyWith({.categoryId = "c1"});
       },
       {0, "c1", 1, 1}},
      {"unknown category falls back to the first",
       [] { return loaded().copyWith({.categoryId = "nope"}); },
       {0, "c1", 0, 1}},
      {"SPU index beyond the list given explicitly",
       [] { return loaded().copyWith({.spuIndex = 9}); },
       {9, "", 0, 0}},
      {"SKU index beyond the list given explicitly",
       [] { return loaded().copyWith({.skuIndex = 9}); },
       {0, "c1", 9, 0}},
      {"quantity kept with a SKU",
       [] { return loaded().copyWith({.purchaseNumber = 7}); },
       {0, "c1", 0, 7}},
  };
  for (const Case& c : cases) expectChoice(c.make(), c.expected, c.name);
}

TEST(DevicePurchaseStateTest, NewCatalogueKeepsTabAndPayType) {
  // A new catalogue resets the choices that point into it. The tab and the pay type do not depend
  // on the goods and stay.
  const DevicePurchaseState state =
      loaded().copyWith({.pageIndex = 2, .payTypeCode = 2}).copyWith({.goods = goodsOf(twoSpus())});
  EXPECT_EQ(state.pageIndex, 2);
  EXPECT_EQ(state.payTypeCode, 2);
  EXPECT_EQ(state.activePageKey(), QStringLiteral("exchange"));
  // copyWith does not clamp the page index, unlike switchActivePage, so an index without a page
  // has no key.
  EXPECT_EQ(DevicePurchaseState{}.copyWith({.pageIndex = 5}).activePageKey(), std::nullopt);
}

TEST(DevicePurchaseStateTest, DerivedValuesFollowTheChoices) {
  // Without a catalogue the derived values are empty lists, a null SKU and amounts of zero, so
  // callers must check sku() before using it.
  const DevicePurchaseState empty;
  EXPECT_TRUE(empty.spus().empty());
  EXPECT_TRUE(empty.categories().empty());
  EXPECT_EQ(empty.sku(), nullptr);
  EXPECT_EQ(empty.totalAmount(), 0.0);
  EXPECT_EQ(empty.payableAmount(), 0.0);

  // Changing to c2 selects its first SKU, s4 at 19.9, so a quantity of 3 gives 59.7.
  const DevicePurchaseState chosen =
      loaded().copyWith({.categoryId = "c2"}).copyWith({.purchaseNumber = 3});
  ASSERT_NE(chosen.sku(), nullptr);
  EXPECT_EQ(chosen.sku()->id, QStringLiteral("s4"));
  EXPECT_DOUBLE_EQ(chosen.totalAmount(), 19.9 * 3);
  EXPECT_EQ(chosen.categories().size(), 2u);
  EXPECT_EQ(chosen.spu()->name, QStringLiteral("A"));
  // A SKU position past the offered list shows the first SKU.
  const DevicePurchaseState past = chosen.copyWith({.skuIndex = 2});
  EXPECT_EQ(past.skuIndex, 2);  // c2's full list has no third SKU, but 2 was given
  EXPECT_EQ(past.sku()->id, QStringLiteral("s4"));
}

TEST(DevicePurchaseStateTest, SkusHiddenFromPurchaseLeaveTheirCategoryOut) {
  // A purchaseDisplay of 1 hides a SKU from purchase and 0 shows it. Both SKUs of c1 are hidden,
  // while c2 keeps v1 and loses h3.
  const Json hidden = Json::array({spu(
      "A", Json::array({category("c1", "One",
                                 Json::array({sku("h1", 10, 86400, {{"purchaseDisplay", 1}}),
                                              sku("h2", 20, 86400, {{"purchaseDisplay", 1}})})),
                        category("c2", "Two",
                                 Json::array({sku("v1", 5, 86400, {{"purchaseDisplay", 0}}),
                                              sku("h3", 7, 86400, {{"purchaseDisplay", 1}})}))}))});
  const DevicePurchaseState state = loaded(hidden);
  // Normalisation works on the full catalogue, so it picks c1 with quantity 1 although c1 is not
  // on offer. The offered list holds c2 alone, so category() finds nothing for c1 and the total is
  // 0 in spite of the quantity.
  EXPECT_EQ(state.categoryId, QStringLiteral("c1"));
  EXPECT_EQ(state.purchaseNumber, 1);
  ASSERT_EQ(state.categories().size(), 1u);
  EXPECT_EQ(state.categories().front().first, QStringLiteral("c2"));
  EXPECT_EQ(state.category(), nullptr);
  EXPECT_TRUE(state.skus().empty());
  EXPECT_EQ(state.totalAmount(), 0.0);
  // Choosing the offered category by its id brings the SKUs back, with the hidden h3 left out.
  const DevicePurchaseState second = state.copyWith({.categoryId = "c2"});
  ASSERT_EQ(second.skus().size(), 1u);
  EXPECT_EQ(second.sku()->id, QStringLiteral("v1"));
}

TEST(PayTypeTest, CodesNamesAndTextForm) {
  ASSERT_EQ(PayType::values().size(), 2u);
  EXPECT_EQ(PayType::values()[0].toString(), QStringLiteral("PayType(1, 微信支付)"));
  EXPECT_EQ(PayType::values()[1].toString(), QStringLiteral("PayType(2, 支付宝支付)"));
  // Another name with code 1 still equals wxPay, so equality does not look at the name.
  EXPECT_EQ(PayType::wxPay, (PayType{1, QStringLiteral("other"), QString()}));
  EXPECT_FALSE(PayType::wxPay == PayType::aliPay);
}

class DevicePurchaseNotifierTest : public PurchaseTest {
 protected:
  DevicePurchaseNotifier& notifier() { return container->read<DevicePurchaseNotifier>(); }
};

TEST_F(DevicePurchaseNotifierTest, SettersReplaceTheStateOnlyForAnotherValue) {
  route("GET", "/api/goods/v3/goods/allInfoCategoryPC", catalogue(twoSpus()));
  // The catalogue is loaded before the listener is attached, so the changes made by the load are
  // not counted.
  run(notifier().syncGoodsInfo());
  int published = 0;
  const Subscription listening = notifier().listen([&](const auto&) { ++published; });
  // These five calls pass what the state already holds after the load: SKU 0, pay type 1, category
  // c1, SPU 0 and quantity 1. None of them may publish.
  notifier().setSkuIndex(0);
  notifier().setPayTypeCode(1);
  notifier().setCategoryId("c1");
  notifier().setSpuIndex(0);
  notifier().setPurchaseNumber(1);
  EXPECT_EQ(published, 0);
  // The setter compares the value passed, 0, with the stored 1 before normalisation, so it counts
  // as a change.
  notifier().setPurchaseNumber(0);  // stored as 1 again, but a new record all the same
  EXPECT_EQ(published, 1);
  EXPECT_EQ(notifier().state().purchaseNumber, 1);
  notifier().setPayTypeCode(2);
  EXPECT_EQ(published, 2);
  EXPECT_EQ(notifier().state().payTypeCode, 2);
}

TEST_F(DevicePurchaseNotifierTest, CatalogueLoadsUnderItsLoadingOverlay) {
  route("GET", "/api/goods/v3/goods/allInfoCategoryPC", catalogue(twoSpus()));
  // A QCoro task starts running when it is called, so the overlay is already up here, before the
  // task is awaited.
  auto load = notifier().syncGoodsInfo();
  EXPECT_EQ(loadingText(), QStringLiteral("同步商品信息..."));
  run(std::move(load));
  EXPECT_EQ(loadingText(), std::nullopt);
  // Exactly one request, and without a body, since a body would be appended to the line.
  EXPECT_EQ(received(), std::vector<std::string>{"GET /api/goods/v3/goods/allInfoCategoryPC"});
  ASSERT_EQ(notifier().state().spus().size(), 2u);
  EXPECT_EQ(notifier().state().categoryId, QStringLiteral("c1"));
  EXPECT_TRUE(drainToasts().isEmpty());
}

TEST_F(DevicePurchaseNotifierTest, FailedLoadsKeepTheCatalogueAndSayWhy) {
  route("GET", "/api/goods/v3/goods/allInfoCategoryPC", catalogue(twoSpus()));
  run(notifier().syncGoodsInfo());
  // SPU 1 serves as a marker. A catalogue that replaced the old one would put the index back to 0,
  // so finding 1 after a failure shows that the old state was kept.
  notifier().setSpuIndex(1);
  struct Case {
    const char* name;
    std::function<void()> answer;
    QString toast;
  };
  const std::string path = "/api/goods/v3/goods/allInfoCategoryPC";
  // Each row replaces the answer of the same path just before its load. The expected toast is a
  // fixed text, or a prefix ending in a colon and a space when the decoder's own reason follows.
  const std::vector<Case> cases{
      {"refusal with a message, untrimmed",
       [&] {
         route("GET", path, Json{{"code", 500}, {"msg", " 维护中 "}});
       },
       "同步商品信息失败： 维护中 "},
      {"refusal without a message",
       [&] {
         route("GET", path, Json{{"code", 500}, {"msg", ""}});
       },
       "同步商品信息失败"},
      {"transport failure",
       [&] { service.reply("GET", path, fake_service::Reply::json(Json::object(), 502)); },
       "同步商品信息失败"},
      {"answer that does not decode",
       [&] {
         route("GET", path, Json{{"code", 200}, {"data", "not a list"}});
       },
       "同步商品信息失败: "},
  };
  for (const Case& c : cases) {
    c.answer();
    run(notifier().syncGoodsInfo());
    // The toasts are drained in each round, so one left over cannot be counted for the next row.
    const QStringList toasts = drainToasts();
    ASSERT_EQ(toasts.size(), 1) << c.name;
    EXPECT_TRUE(toasts[0].startsWith(c.toast)) << c.name << " " << toasts[0].toStdString();
    // The wording of the decoding error is not pinned down; it is enough that some reason follows
    // the prefix. The other texts must match exactly, including the untrimmed spaces of the
    // service's message.
    if (QString(c.toast).endsWith(": "))
      EXPECT_GT(toasts[0].size(), c.toast.size()) << c.name;
    else
      EXPECT_EQ(toasts[0], c.toast) << c.name;
    EXPECT_EQ(notifier().state().spuIndex, 1) << c.name;
    EXPECT_EQ(notifier().state().spus().size(), 2u) << c.name;
    EXPECT_EQ(loadingText(), std::nullopt) << c.name;
  }
  // A 200 answer without data keeps the catalogue and only normalises.
  route("GET", path, Json{{"code", 200}, {"msg", "ok"}});
  run(notifier().syncGoodsInfo());
  EXPECT_EQ(notifier().state().spuIndex, 1);
  EXPECT_EQ(notifier().state().spus().size(), 2u);
}

TEST_F(DevicePurchaseNotifierTest, SwitchingTabsClampsAndLooksUpKeys) {
  struct Case {
    // The page may be an index, a key or nothing at all.
    std::optional<PurchasePage> page;
    int expected;
  };
  // The rows share one notifier and build on each other, so their order matters. 7 is clamped to 2
  // and -3 to 0, then "renew" sets 1. The unknown key and the missing page keep whatever is held,
  // which is why both expect 1.
  const std::vector<Case> cases{{7, 2},
                                {-3, 0},
                                {QStringLiteral("renew"), 1},
                                {QStringLiteral("nope"), 1},
                                {std::nullopt, 1},
                                {QStringLiteral("exchange"), 2},
                                {0, 0}};
  for (const Case& c : cases) {
    // Without a page view the switch changes the state and gives up after 60 s.
    auto task = notifier().switchActivePage(c.page);
    // The index changes at once, before the switch waits for a view, so the tabs can follow
    // without one.
    EXPECT_EQ(notifier().state().pageIndex, c.expected);
    // One second past the limit of 60 s, so the waiting task ends and does not reach into the next
    // row.
    advance(61s);
    run(std::move(task));
  }
}

TEST_F(DevicePurchaseNotifierTest, SwitchWaitsForThePageViewThenSlidesThreeHundredMilliseconds) {
  bool done = false;
  // The task and the flag's address are parameters, not captures, because a coroutine copies its
  // parameters into its own frame while captures stay in the lambda object. The flag must outlive
  // the task, which is finished before the test returns.
  const auto wait = [](QCoro::Task<void> switching, bool* finished) -> QCoro::Task<void> {
    co_await std::move(switching);
    *finished = true;
  };
  auto task = wait(notifier().switchActivePage(QStringLiteral("renew")), &done);
  // Two seconds of polling without a view must neither finish the switch nor make it give up.
  advance(2s);
  EXPECT_FALSE(done);
  QStringList built;
  // Each factory notes its name when it is called, so the list shows which pages were built and in
  // what order.
  const auto page = [&built](const char* name) {
    return [&built, name] {
      built << name;
      return new QWidget();
    };
  };
  PageView view(notifier().pageController(), {page("purchase"), page("renew"), page("exchange")});
  view.resize(400, 300);
  // Only the page in view is built at first; the renewal page follows when the slide brings it in.
  EXPECT_EQ(built, QStringList{"purchase"});
  advance(50ms);  // the next poll finds the view and starts the slide
  EXPECT_TRUE(view.isAnimating());
  EXPECT_EQ(built, (QStringList{"purchase", "renew"}));
  // 299 ms and then 1 ms pin the end of the slide to exactly 300 ms after its start.
  advance(299ms);
  EXPECT_FALSE(done);
  advance(1ms);
  EXPECT_TRUE(done);
  run(std::move(task));
  settle();
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_EQ(view.pageWidget(0), nullptr);  // the page that left is gone
  ASSERT_NE(view.pageWidget(1), nullptr);
  // The page has come to rest at the left edge and fills the whole 400 by 300 view.
  EXPECT_EQ(view.pageWidget(1)->geometry(), QRect(0, 0, 400, 300));

  // Without animation the move is immediate.
  auto jump = notifier().switchActivePage(0, false);
  run(std::move(jump));
  EXPECT_EQ(view.currentPage(), 0);
}

// A switch asked for while an earlier one still waits for the page view wins: the earlier one
// slides to the page the state names when the view comes, not to the one it was asked for.
TEST_F(DevicePurchaseNotifierTest, ALaterSwitchWinsOverOneStillWaitingForThePageView) {
  // The home frame asks for the purchase tab before the screen exists...
  auto first = notifier().switchActivePage(QStringLiteral("purchase"), false);
  // The pages are plain widgets, since this test looks at the page index alone.
  PageView view(
      notifier().pageController(),
      {[] { return new QWidget(); }, [] { return new QWidget(); }, [] { return new QWidget(); }});
  view.resize(400, 300);
  // ...and the user taps the renewal tab before that request's next look at the view.
  auto second = notifier().switchActivePage(QStringLiteral("renew"), false);
  // The view already exists, so the second switch jumps at once and needs no clock step.
  run(std::move(second));
  EXPECT_EQ(view.currentPage(), 1);
  // The first request now makes its next look. It was asked for page 0, but the state says 1 by
  // this time, so the view must stay on 1.
  advance(50ms);
  run(std::move(first));
  settle();
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_EQ(notifier().state().pageIndex, 1);
}

// The services that the application core asks of the purchase screens, as the application
// installs them: the core's tab switch moves the purchase state, its task start runs the
// promotion task.
TEST_F(DevicePurchaseNotifierTest, TheInstalledServicesDriveThePurchaseStateAndThePromotions) {
  // A container of its own, because the fixture's one has PurchaseServices overridden by the fake.
  // Here the installed services themselves have to answer.
  ProviderContainer app;
  installNeighbourDefaults(app);
  auto switching = app.read<DevicePurchasePages>().switchActivePage(QStringLiteral("exchange"));
  EXPECT_EQ(app.read<DevicePurchaseNotifier>().state().pageIndex, 2);
  // This container has no page view, so the switch is let run past its 60 s limit before it is
  // awaited.
  advance(61s);
  run(std::move(switching));

  routeEnvelope("POST", "/api/sys/activity/v2/queryPictureList", 200, Json::array());
  app.read<ScheduledTaskStarter>().startTask({ScheduledTask::activity});
  // The task counts as running as soon as it is started, before its request has reached the
  // service.
  EXPECT_TRUE(app.read<ScheduledTaskNotifier>().isRunning(ScheduledTask::activity));
  waitUntil([this] { return !received().empty(); }, "the promotion list");
  EXPECT_EQ(received(), std::vector<std::string>{"POST /api/sys/activity/v2/queryPictureList {}"});
  // Events still pending from the reply are handled while the local container is alive.
  settle();
}

class DeviceRenewStateTest : public PurchaseTest {};

TEST_F(DeviceRenewStateTest, PackagesFollowTheFirstTickedPhonesCategory) {
  // c1 is under both SPUs with different packages, to show which one wins. The only package of c2
  // has renewalDisplay 1, which hides it from renewal.
  const Json spus = Json::array(
      {spu("A",
           Json::array({category("c1", "Old", Json::array({sku("a1", 10)})),
                        category("c2", "Two",
                                 Json::array({sku("r1", 1, 86400, {{"renewalDisplay", 1}})}))})),
       spu("B", Json::array({category("c1", "New", Json::array({sku("b1", 30), sku("b2", 40)})),
                             category("c4", "Four", Json::array({sku("d1", 3)}))}))});
  route("GET", "/api/goods/v3/goods/allInfoCategoryPC", catalogue(spus));
  // The renewal state takes its packages from the catalogue held by the purchase notifier, so that
  // has to be loaded first.
  run(container->read<DevicePurchaseNotifier>().syncGoodsInfo());
  const DeviceRenewState& state = container->read<DeviceRenewNotifier>().state();

  const CategoryEntries categories = state.categories();
  ASSERT_EQ(categories.size(), 2u);  // c2 offers nothing to renew
  EXPECT_EQ(categories[0].first, QStringLiteral("c1"));
  EXPECT_EQ(categories[0].second->supplierName, QStringLiteral("New"));  // the later SPU wins
  EXPECT_EQ(categories[1].first, QStringLiteral("c4"));

  // With no phone ticked there is no category, hence no package and nothing to pay.
  EXPECT_EQ(state.categoryId(), std::nullopt);
  EXPECT_EQ(state.sku(), nullptr);
  EXPECT_EQ(state.payableAmount(), 0.0);

  // Two ticked phones make the quantity 2. Their category c1 comes from SPU B, whose first package
  // b1 costs 30, so 60 is payable.
  services->select({device("1", "c1"), device("2", "c1")});
  EXPECT_EQ(state.categoryId(), QStringLiteral("c1"));
  EXPECT_EQ(state.purchaseNumber(), 2);
  ASSERT_EQ(state.skus().size(), 2u);
  EXPECT_DOUBLE_EQ(state.payableAmount(), 60.0);

  container->read<DeviceRenewNotifier>().setSkuIndex(3);  // past the two packages: the first
  EXPECT_EQ(container->read<DeviceRenewNotifier>().state().sku()->id, QStringLiteral("b1"));

  // The phone has a category, but c2 is not among those offered for renewal, so the lookup yields
  // nothing.
  services->select({device("3", "c2")});
  EXPECT_EQ(container->read<DeviceRenewNotifier>().state().category(), nullptr);
  EXPECT_TRUE(container->read<DeviceRenewNotifier>().state().skus().empty());
}

}  // namespace
