// The order list and the order payment page against the fake service: rows and gift texts,
// the five-minute countdown on the hand-driven clock, cancelling, the payment page's pay types
// and the state query after "支付完成".
#include <QLabel>
#include <QTest>

#include "commons/utils/qr_code.h"
#include "purchase_test_support.h"
#include "screen/payment/user_order_qr_code_page.h"
#include "screen/purchase/widget/amount_text.h"
#include "screen/purchase/widget/pay_type_list.h"
#include "screen/user/user_order_page.h"
#include "screen/user/widget/order_item.h"
#include "screen/user/widget/wait_order_item.h"

namespace {

using namespace purchase_test;

UserOrderData order(const Json& fields) { return UserOrderData::fromJson(fields); }

TEST(OrderGiftTextsTest, FreePhonesOrFreeTimePerPhone) {
  struct Case {
    Json fields;
    QString phones;
    QString time;
  };
  // 90061 seconds are 86400 + 3600 + 60 + 1, so a day, an hour and a minute, with the odd second
  // dropped. Units that are zero are left out: two days and 120 seconds show no hours, and 30
  // seconds leave just the suffix. Zero and negative times read 0. A positive number of free
  // phones wins over the time, while a number of 0 lets the time through.
  const std::vector<Case> cases{
      {Json::object(), "0", "0"},
      {{{"activityFreeSeconds", 90061}}, "0", "1天1小时1分钟 /台"},
      {{{"activityFreeSeconds", 3600}}, "0", "1小时 /台"},
      {{{"activityFreeSeconds", 30}}, "0", " /台"},
      {{{"activityFreeSeconds", 86400 * 2 + 120}}, "0", "2天2分钟 /台"},
      {{{"activityFreeSeconds", 0}}, "0", "0"},
      {{{"activityFreeSeconds", -60}}, "0", "0"},
      {{{"activityFreeNumber", 2}, {"activityFreeSeconds", 3600}}, "2台", "0"},
      {{{"activityFreeNumber", 0}, {"activityFreeSeconds", 3600}}, "0", "1小时 /台"},
  };
  for (const Case& c : cases) {
    const OrderGiftTexts texts = orderGiftTexts(order(c.fields));
    EXPECT_EQ(texts.phones, c.phones) << c.fields.dump();
    EXPECT_EQ(texts.time, c.time) << c.fields.dump();
  }
}

TEST(OrderStateTextTest, StatesAndTheirNames) {
  // 2 and the unlisted 9 share a text, so an unknown state reads as a completed order.
  const std::vector<std::pair<Json, QString>> cases{{0, "未支付"},   {-1, "交易取消"},
                                                    {1, "已支付"},   {4, "交易超时"},
                                                    {2, "交易成功"}, {9, "交易成功"}};
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(orderStateText(order({{"orderStatus", status}}).orderStatus).text, text);
  }
}

class OrdersTest : public PurchaseTest {
 protected:
  // An order created `ago` before the test's wall clock started.
  Json orderJson(const std::string& id, int status, std::chrono::seconds ago,
                 const std::string& type = "buy") {
    // The creation time is counted back from the test's wall clock and written without a zone, as
    // the server sends it. The order number is a fixed prefix plus the id, so id 5 gives
    // 202403015, the number found in the requests below.
    return Json{{"id", id},
                {"orderNo", "20240301" + id},
                {"orderStatus", status},
                {"orderType", type},
                {"name", "月卡"},
                {"goodsCount", 2},
                {"totalPrice", 59.9},
                {"createTime", wallStart.addSecs(-ago.count())
                                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   .toStdString()}};
  }
  void answerOrders(const Json& orders) {
    route("GET", "/api/order/list",
          Json{{"code", 200}, {"total", orders.size()}, {"data", orders}});
  }
  // The answer has to be set before this is called, because the page loads its orders when opened.
  // It waits first for the answer and then for the overlay to go, so that callers start from a
  // page at rest.
  UserOrderPage* open() {
    auto* page = new UserOrderPage(host.get());
    page->resize(1200, 700);
    page->show();
    waitUntil([page] { return page->lastAnswer().has_value(); }, "the orders");
    waitUntil([this] { return !loadingText(); }, "the loading overlay");
    return page;
  }
};

TEST_F(OrdersTest, AllOrdersShowTheirTypeAndState) {
  answerOrders(Json::array(
      {orderJson("1", 1, 3600s, "renewal"), orderJson("2", 0, 60s), orderJson("3", -1, 7200s)}));
  UserOrderPage* page = open();
  EXPECT_EQ(received(), std::vector<std::string>{"GET /api/order/list"});
  EXPECT_EQ(page->headers(), (QStringList{"业务类型", "订单编号", "云手机套餐", "数量", "赠送时长",
                                          "赠送云手机", "金额", "购买时间", "交易状态"}));
  ASSERT_EQ(page->rows().size(), 3);
  auto* first = qobject_cast<OrderItem*>(page->rows()[0]);
  ASSERT_NE(first, nullptr);
  // The price is shown as it came, 59.9 with no padding, and the quantity carries a leading space.
  // Without a gift both gift columns read 0.
  EXPECT_EQ(first->cellTexts(),
            (QStringList{"续费", "202403011", "月卡", " 2台", "0", "0", "￥59.9",
                         wallStart.addSecs(-3600).toString("yyyy-MM-dd HH:mm:ss"), "已支付"}));
  EXPECT_EQ(qobject_cast<OrderItem*>(page->rows()[1])->cellTexts().first(), QStringLiteral("新购"));
  EXPECT_EQ(qobject_cast<OrderItem*>(page->rows()[2])->cellTexts().last(),
            QStringLiteral("交易取消"));
}

TEST_F(OrdersTest, AwaitingPaymentCountsDownFiveMinutesFromCreation) {
  // With five minutes to pay, an order 270 seconds old has 30 left and one 300 seconds old has
  // none. The third is already paid and must be filtered out.
  answerOrders(
      Json::array({orderJson("1", 0, 270s), orderJson("2", 0, 300s), orderJson("3", 1, 10s)}));
  UserOrderPage* page = open();
  page->selectFilter(1);
  waitUntil([this] { return !loadingText(); }, "the reload");
  EXPECT_EQ(page->headers(),
            (QStringList{"订单编号", "云手机套餐", "数量", "赠送时长", "赠送云手机", "金额",
                         "购买时间", "支付剩余时间", "操作"}));
  ASSERT_EQ(page->rows().size(), 2);  // the paid order takes no room
  // Under the waiting filter rows are built as WaitOrderItem and not OrderItem, so these casts
  // also check the kind of row.
  auto* running = qobject_cast<WaitOrderItem*>(page->rows()[0]);
  auto* late = qobject_cast<WaitOrderItem*>(page->rows()[1]);
  ASSERT_NE(running, nullptr);
  ASSERT_NE(late, nullptr);

  // Until the first tick: 0 minutes 0 seconds and the pay button.
  EXPECT_EQ(running->remainingText(), QStringLiteral("剩余0分0秒"));
  EXPECT_FALSE(running->isExpired());
  EXPECT_TRUE(running->payButton()->isVisibleTo(running));
  advance(1s);
  // The first tick works out the real value: 300 - 271 = 29 seconds.
  EXPECT_EQ(running->remainingText(), QStringLiteral("剩余0分29秒"));
  advance(28s);
  EXPECT_EQ(running->remainingText(), QStringLiteral("剩余0分1秒"));
  EXPECT_FALSE(running->isExpired());
  // The thirtieth second brings the age to 300. The row expires, its timer stops and the pay
  // button goes, all in the same tick.
  advance(1s);
  EXPECT_TRUE(running->isExpired());
  EXPECT_FALSE(running->isCounting());
  EXPECT_FALSE(running->payButton()->isVisibleTo(running));
  EXPECT_EQ(running->remainingText(), QStringLiteral("剩余0分0秒"));

  // Five minutes old: expired at once, no timer, no pay button.
  EXPECT_TRUE(late->isExpired());
  EXPECT_FALSE(late->isCounting());
  EXPECT_FALSE(late->payButton()->isVisibleTo(late));
}

TEST_F(OrdersTest, ALateTickNeverShowsANegativeTime) {
  // 295 seconds old leaves 5, so the first tick shows 4. Nothing is clicked in this test, so the
  // row gets empty callbacks.
  const UserOrderData waiting = order(orderJson("1", 0, 295s));
  WaitOrderItem row(waiting, {}, {});
  advance(1s);
  EXPECT_EQ(row.remainingText(), QStringLiteral("剩余0分4秒"));
  // The clock jumps past the time-out between two ticks.
  wallStart = wallStart.addSecs(30);
  advance(1s);
  EXPECT_TRUE(row.isExpired());
  EXPECT_EQ(row.remainingText(), QStringLiteral("剩余0分0秒"));
}

TEST_F(OrdersTest, WaitingFilterWithoutUnpaidOrdersShowsOnlyTheHeader) {
  answerOrders(Json::array({orderJson("1", 1, 60s)}));
  UserOrderPage* page = open();
  page->selectFilter(1);
  waitUntil([this] { return !loadingText(); }, "the reload");
  EXPECT_TRUE(page->rows().isEmpty());
  // The nine headers of the waiting view stay even when no row follows them.
  EXPECT_EQ(page->headers().size(), 9);
  EXPECT_EQ(received().size(), 2u);  // every filter tap reloads
}

TEST_F(OrdersTest, CancelSendsTheIdAndReloads) {
  answerOrders(Json::array({orderJson("A7", 0, 60s)}));
  UserOrderPage* page = open();
  routeEnvelope("GET", "/api/order/cancel/A7", 200, nullptr);
  // Drops the page's first load from the record, so the two requests expected below are the
  // cancellation and the reload it causes.
  service.clearRequests();
  run(page->_cancelOrder(QStringLiteral("A7")));
  // The reload can still be on its way when the cancellation has finished, so the test waits for
  // the second request before comparing.
  waitUntil([this] { return received().size() == 2; }, "the reload");
  EXPECT_EQ(received(),
            (std::vector<std::string>{"GET /api/order/cancel/A7", "GET /api/order/list"}));
  waitUntil([this] { return !loadingText(); }, "the loading overlay");
  EXPECT_EQ(drainToasts(), QStringList{"取消成功."});

  // A refused cancellation passes the server's message on to the toast.
  service.reply("GET", "/api/order/cancel/A8",
                fake_service::Reply::json(Json{{"code", 500}, {"msg", "已支付"}}));
  run(page->_cancelOrder(QStringLiteral("A8")));
  EXPECT_EQ(drainToasts(), QStringList{"取消失败: 已支付"});
  // With an empty message the toast is the bare text, with no colon and nothing after it.
  route("GET", "/api/order/list", Json{{"code", 401}, {"msg", ""}});
  run(page->_getOrder());
  EXPECT_EQ(drainToasts(), QStringList{"加载失败"});
  EXPECT_EQ(page->rows().size(), 1);  // the last good answer stays
}

TEST_F(OrdersTest, PayingShowsThePaymentPageUntilTheStateQuerySucceeds) {
  answerOrders(Json::array({orderJson("5", 0, 60s)}));
  // Routed before the click, because the payment page asks for its string as soon as it opens.
  route("POST", "/api/order/getOrderStr",
        Json{{"code", 200}, {"data", {{"url", "weixin://pay/5"}}}});
  UserOrderPage* page = open();
  page->selectFilter(1);
  waitUntil([this] { return !loadingText(); }, "the reload");
  auto* row = qobject_cast<WaitOrderItem*>(page->rows()[0]);
  ASSERT_NE(row, nullptr);
  service.clearRequests();
  QTest::mouseClick(row->payButton(), Qt::LeftButton);
  ASSERT_TRUE(page->isShowingPayment());
  UserOrderQrCodePage* payment = page->paymentPage();
  ASSERT_NE(payment, nullptr);
  waitUntil([payment] { return payment->qrText().has_value(); }, "the payment string");
  // The page starts with pay type 1 and sends the order number, not the id.
  EXPECT_EQ(received(), std::vector<std::string>{
                            "POST /api/order/getOrderStr?orderNo=202403015&payType=1&source=pc"});

  service.reply("POST", "/api/order/getOrderState",
                fake_service::Reply::json(Json{{"code", 500}, {"msg", "未支付"}}));
  QTest::mouseClick(payment->paidButton(), Qt::LeftButton);
  // Waiting for the request before waiting for the overlay matters: the overlay could still be
  // absent because nothing has been sent yet.
  waitUntil([this] { return received().size() == 2; }, "the state query");
  waitUntil([this] { return !loadingText(); }, "the loading overlay");
  EXPECT_EQ(received()[1], "POST /api/order/getOrderState?orderNo=202403015");
  EXPECT_EQ(drainToasts(), QStringList{"获取订单状态失败: 未支付"});
  // A refused state query leaves the payment page open, so the user can ask again.
  EXPECT_TRUE(page->isShowingPayment());

  routeEnvelope("POST", "/api/order/getOrderState", 200, nullptr);
  // The order number is passed as a number here. This time the query succeeds, which closes the
  // payment page and clears the order being paid.
  run(page->_getOrderState(202403015));
  EXPECT_EQ(drainToasts(), QStringList{"支付成功"});
  EXPECT_FALSE(page->isShowingPayment());
  EXPECT_EQ(page->orderBeingPaid(), std::nullopt);
  // One request for the payment string and two state queries; a reload would have made four.
  EXPECT_EQ(received().size(), 3u);  // the list is not reloaded
}

class OrderQrPageTest : public PurchaseTest {};

TEST_F(OrderQrPageTest, PayTypesFetchTheirOwnCodeAndFailuresKeepTheShownOne) {
  route("POST", "/api/order/getOrderStr", Json{{"code", 200}, {"data", {{"url", "weixin://1"}}}});
  int backs = 0;
  // The page stands alone here, without the order list. Its way back is a callback that the test
  // counts.
  UserOrderQrCodePage page(order({{"orderNo", "77"}, {"totalPrice", 9.9}}), [&] { ++backs; }, {});
  page.show();
  EXPECT_EQ(page.amount()->integerPart(), QStringLiteral("9"));
  EXPECT_EQ(page.amount()->decimalPart(), QStringLiteral(".90"));
  EXPECT_EQ(page.amount()->text(), QStringLiteral(" 9.90元"));
  waitUntil([&page] { return page.qrText().has_value(); }, "the WeChat code");
  EXPECT_EQ(page.qrCode()->text(), QStringLiteral("weixin://1"));
  EXPECT_EQ(page.qrCode()->size(), QSize(180, 180));

  service.reply("POST", "/api/order/getOrderStr",
                fake_service::Reply::json(Json{{"code", 500}, {"msg", "渠道维护"}}));
  service.clearRequests();
  QTest::mouseClick(page.aliPayTab(), Qt::LeftButton);
  // Both conditions are needed: before the click takes effect there is no overlay either, so its
  // absence alone would end the wait too early.
  waitUntil([this] { return !received().empty() && !loadingText(); }, "the Alipay request");
  EXPECT_EQ(received(),
            std::vector<std::string>{"POST /api/order/getOrderStr?orderNo=77&payType=2&source=pc"});
  EXPECT_EQ(drainToasts(), QStringList{"获取支付参数失败: 渠道维护"});
  // The refusal leaves the old code on show, although the tab has already moved to Alipay. The
  // selection follows the click and not the answer.
  EXPECT_EQ(page.qrText(), QStringLiteral("weixin://1"));
  EXPECT_TRUE(page.aliPayTab()->isSelected());
  EXPECT_FALSE(page.weChatTab()->isSelected());
  EXPECT_EQ(page.weChatTab()->backgroundAsset(),
            QStringLiteral("assets/svg/bg_payment_unselect.svg"));

  route("POST", "/api/order/getOrderStr", Json{{"code", 200}, {"data", {{"url", "alipay://1"}}}});
  QTest::mouseClick(page.aliPayTab(), Qt::LeftButton);  // the same tab fetches again
  waitUntil([&page] { return page.qrText() == QStringLiteral("alipay://1"); }, "the Alipay code");

  // An answer with code 200 but no data must be reported as a failure too. The text after the
  // prefix is left open.
  route("POST", "/api/order/getOrderStr", Json{{"code", 200}});
  run(page._getOrderStr(order({{"orderNo", "77"}})));
  const QStringList toasts = drainToasts();
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("获取支付参数失败: ")))
      << toasts[0].toStdString();

  QTest::mouseClick(page.closeButton(), Qt::LeftButton);
  // One click on the close button calls the way back exactly once.
  EXPECT_EQ(backs, 1);
}

TEST_F(OrderQrPageTest, ThePlaceholderFetchesAgainAfterAFailedFirstRequest) {
  // An HTTP error instead of a refusal in the body, so there is no message to add and the toast is
  // the bare text.
  service.reply("POST", "/api/order/getOrderStr", fake_service::Reply::json(Json::object(), 502));
  UserOrderQrCodePage page(order({{"orderNo", "78"}, {"totalPrice", 12}}), {}, {});
  page.show();
  waitUntil([this] { return !received().empty() && !loadingText(); }, "the first request");
  EXPECT_EQ(drainToasts(), QStringList{"获取支付参数失败"});
  ASSERT_TRUE(page.showsPlaceholder());
  // Until a payment string has arrived the code on show encodes this fixed word, so scanning it
  // leads to no payment.
  EXPECT_EQ(page.qrCode()->text(), QStringLiteral("Brix"));
  route("POST", "/api/order/getOrderStr", Json{{"code", 200}, {"data", {{"url", "weixin://78"}}}});
  // Clicking the placeholder is the way to try again after a failure; it repeats the request with
  // the same pay type.
  QTest::mouseClick(page.placeholder(), Qt::LeftButton);
  waitUntil([&page] { return page.qrText().has_value(); }, "the second request");
  EXPECT_FALSE(page.showsPlaceholder());
  // The failed request and the repeated one, and no further attempt made by the page on its own.
  EXPECT_EQ(received().size(), 2u);
  EXPECT_EQ(received()[1], "POST /api/order/getOrderStr?orderNo=78&payType=1&source=pc");
}

}  // namespace
