// The purchase tab against the fake service: the catalogue load at creation, the amount due,
// and the submission's two requests, exactly as sent, with the cashier it opens and the toasts
// of every failure.
#include <QLineEdit>
#include <QTest>

#include "provider/device_purchase.h"
#include "purchase_test_support.h"
#include "screen/commons/number_widget.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"
#include "screen/purchase/page/purchase_device.h"
#include "screen/purchase/widget/amount_text.h"
#include "screen/purchase/widget/pay_type_list.h"

namespace {

using namespace purchase_test;

// Used for the routes and for the expected request lines alike.
const std::string submitPath = "/api/v2/order/submitBuy";
const std::string orderStrPath = "/api/order/getOrderStr";

// Fixture with a catalogue of a single package, s1 at 19.9 for 30 days, so a page has just one
// choice to preselect. The helpers drive the page through its widgets and read the outcome from
// the notifier and the cashier dialog.
class PurchasePageTest : public PurchaseTest {
 protected:
  void SetUp() override {
    PurchaseTest::SetUp();
    route("GET", goodsPath,
          catalogue(Json::array({spu(
              "A", Json::array({category(
                       "c1", "Android 10",
                       Json::array({sku("s1", 19.9, 30 * 86400, {{"nickName", "月卡"}})}))}))})));
  }

  // Creating the page starts the catalogue load, so a test that wants another goods answer has to
  // route it before calling this.
  PurchaseDevice* open() {
    auto* page = new PurchaseDevice(*container, host.get());
    page->resize(1100, 800);
    page->show();
    return page;
  }

  void loadCatalogue(PurchaseDevice*) {
    // Waits first for the data and then for the overlay, because later checks of loadingText()
    // must see the submission's overlay and not the load's. The page parameter is unused, but it
    // reminds callers that a page must exist.
    waitUntil([this] { return !container->read<DevicePurchaseNotifier>().state().spus().empty(); },
              "the catalogue");
    waitUntil([this] { return !loadingText(); }, "the loading overlay to close");
  }

  void typeQuantity(PurchaseDevice* page, const QString& text) {
    QLineEdit* field = page->stepper()->field();
    // Selecting all makes the typed text replace the old quantity; without it, a 3 typed behind
    // the initial 1 would read 13.
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  // Null while no cashier is open. The pointer leads into the dialog, so it is good only as long
  // as the dialog lives.
  const order_submission::CashierInputs* cashier() const {
    auto* shown = qobject_cast<CashierConfirmationDialog*>(dialog(order_submission::cashierTag));
    return shown != nullptr ? &shown->inputs() : nullptr;
  }
};

TEST_F(PurchasePageTest,
       QuantityThreeOfAPackageAtNineteenNinetyIsOrderedAndPaidAtFiftyNineSeventy) {
  PurchaseDevice* page = open();
  loadCatalogue(page);
  EXPECT_EQ(received(), std::vector<std::string>{"GET " + goodsPath});
  EXPECT_EQ(page->amount()->text(), QStringLiteral("￥19.90"));
  EXPECT_TRUE(page->payTypeList()->isVisible());

  // 19.9 * 3 is 59.7, shown in two parts as "59" and ".70".
  typeQuantity(page, "3");
  EXPECT_EQ(container->read<DevicePurchaseNotifier>().state().purchaseNumber, 3);
  EXPECT_EQ(page->amount()->integerPart(), QStringLiteral("59"));
  EXPECT_EQ(page->amount()->decimalPart(), QStringLiteral(".70"));

  // The time to pay arrives as the floating-point 900.0 and must reach the cashier as the whole
  // number 900.
  routeEnvelope("POST", submitPath, 200, Json{{"orderNo", "2024030100001"}, {"timout", 900.0}});
  route("POST", orderStrPath,
        Json{{"code", 200},
             {"msg", "ok"},
             {"data", {{"orderStatus", 0}, {"url", "weixin://wxpay/bizpayurl?pr=abc"}}}});
  service.clearRequests();
  // _submit() runs up to its first wait as soon as it is called, so the overlay can be checked
  // before run() carries it to the end.
  auto submit = page->_submit();
  EXPECT_EQ(loadingText(), QStringLiteral("正在生成订单..."));
  run(std::move(submit));
  // The order of the requests is fixed, as the second one needs the orderNo that the first
  // returned.
  EXPECT_EQ(received(),
            (std::vector<std::string>{
                "POST " + submitPath +
                    R"( {"skuId":"s1","couponId":null,"cloudDeviceCategoryId":"c1","amount":3,)"
                    R"("isApp":2,"buyMachineOrSeconds":null,"activityAmount":null})",
                "POST " + orderStrPath + "?orderNo=2024030100001&payType=1&source=pc"}));
  EXPECT_EQ(loadingText(), std::nullopt);
  ASSERT_NE(cashier(), nullptr);
  EXPECT_EQ(cashier()->payTypeCode, 1);
  EXPECT_EQ(cashier()->orderKind, 0);
  EXPECT_EQ(cashier()->packageName, QStringLiteral("月卡"));
  EXPECT_EQ(cashier()->quantity, 3);
  // Both sides are binary floating-point products, hence a comparison with tolerance instead of an
  // exact one.
  EXPECT_DOUBLE_EQ(cashier()->payableAmount, 19.9 * 3);
  EXPECT_EQ(cashier()->secondsToPay, 900);
  EXPECT_EQ(cashier()->payment.data->url, QStringLiteral("weixin://wxpay/bizpayurl?pr=abc"));
  EXPECT_TRUE(drainToasts().isEmpty());
}

TEST_F(PurchasePageTest, WithoutACatalogueTheOrderStillGoesOutEmpty) {
  // Replaces the fixture's catalogue and has to come before open(), which triggers the load.
  route("GET", goodsPath, Json{{"code", 500}, {"msg", "维护中"}});
  PurchaseDevice* page = open();
  // With a failed load the product list stays empty, so the end of the overlay is what shows that
  // the load is over.
  waitUntil([this] { return !loadingText(); }, "the failed load");
  EXPECT_EQ(drainToasts(), QStringList{"同步商品信息失败：维护中"});
  EXPECT_EQ(page->stepper()->value(), 1);
  EXPECT_EQ(page->amount()->prefix(), QStringLiteral("￥"));
  EXPECT_EQ(page->amount()->integerPart(), QStringLiteral("0"));
  EXPECT_EQ(page->amount()->decimalPart(), QStringLiteral(".00"));
  EXPECT_FALSE(page->payTypeList()->isVisible());

  routeEnvelope("POST", submitPath, 200, Json{{"orderNo", "7"}});
  route("POST", orderStrPath, Json{{"code", 200}, {"data", {{"url", "alipay://x"}}}});
  // Any change before a catalogue arrives leaves no package, so the quantity becomes 0.
  container->read<DevicePurchaseNotifier>().setPayTypeCode(2);
  EXPECT_EQ(page->stepper()->value(), 0);
  service.clearRequests();
  run(page->_submit());
  // Without a package the skuId is null, the category is an empty string and the amount is 0, and
  // the payment request still follows.
  EXPECT_EQ(received(),
            (std::vector<std::string>{
                "POST " + submitPath +
                    R"( {"skuId":null,"couponId":null,"cloudDeviceCategoryId":"","amount":0,)"
                    R"("isApp":2,"buyMachineOrSeconds":null,"activityAmount":null})",
                "POST " + orderStrPath + "?orderNo=7&payType=2&source=pc"}));
  ASSERT_NE(cashier(), nullptr);
  EXPECT_EQ(cashier()->secondsToPay, 600);  // no timout in the answer
  EXPECT_EQ(cashier()->packageName, QString());
  EXPECT_EQ(cashier()->payTypeCode, 2);
}

TEST_F(PurchasePageTest, FailedStepsShowTheirToastAndStopThere) {
  PurchaseDevice* page = open();
  loadCatalogue(page);
  struct Case {
    const char* name;
    std::function<void()> answers;
    int requests;
    QString toast;
  };
  // Messages are trimmed before they are shown, and a message of blanks only counts as none, so
  // the toast then ends without a colon. The request count shows where the submission stopped: 1
  // when the order failed, 2 when the payment string did. In the last row orderNo is a number
  // where a string is expected.
  const std::vector<Case> cases{
      {"order refused with a message",
       [&] {
         route("POST", submitPath, Json{{"code", 500}, {"msg", "  库存不足 "}});
       },
       1, "生成订单失败：库存不足"},
      {"order refused with blanks only",
       [&] {
         route("POST", submitPath, Json{{"code", 500}, {"msg", "   "}});
       },
       1, "生成订单失败"},
      {"order lost in transport",
       [&] { service.reply("POST", submitPath, fake_service::Reply::json(Json::object(), 503)); },
       1, "生成订单失败"},
      {"payment string refused",
       [&] {
         routeEnvelope("POST", submitPath, 200, Json{{"orderNo", "1"}});
         route("POST", orderStrPath, Json{{"code", 400}, {"msg", " 渠道关闭"}});
       },
       2, "获取支付参数失败：渠道关闭"},
      {"payment string lost in transport",
       [&] {
         routeEnvelope("POST", submitPath, 200, Json{{"orderNo", "1"}});
         service.reply("POST", orderStrPath, fake_service::Reply::json(Json::object(), 500));
       },
       2, "获取支付参数失败"},
      {"order answer that does not decode",
       [&] {
         route("POST", submitPath, Json{{"code", 200}, {"data", {{"orderNo", 5}}}});
       },
       1, "内部错误: "},
  };
  // One page serves all the rows, so each failure also has to leave it ready for the next
  // submission. Every row sets the order route anew, which replaces the answer of the row before.
  for (const Case& c : cases) {
    c.answers();
    service.clearRequests();
    run(page->_submit());
    EXPECT_EQ(int(received().size()), c.requests) << c.name;
    const QStringList toasts = drainToasts();
    ASSERT_EQ(toasts.size(), 1) << c.name;
    // Only the decoding row ends in a colon and a blank; the rest of its text is the decoder's own
    // message, so just the beginning is compared.
    if (c.toast.endsWith(QStringLiteral(": "))) {
      EXPECT_TRUE(toasts[0].startsWith(c.toast)) << c.name;
    } else {
      EXPECT_EQ(toasts[0], c.toast) << c.name;
    }
    // After any failure no cashier may open and the overlay must be gone.
    EXPECT_EQ(cashier(), nullptr) << c.name;
    EXPECT_EQ(loadingText(), std::nullopt) << c.name;
  }
}

}  // namespace
