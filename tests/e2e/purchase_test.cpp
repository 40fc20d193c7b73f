// Roads of the purchase page: buying a phone and paying at the cashier (the demo's payment comes
// a few seconds after the QR code shows) brings the new phone to the device list; renewing a
// phone ticked in the renewal page's tree orders the renewal for its id; redeeming the exchange
// code for a phone ticked in the exchange page's tree renews that phone. Each case runs in a
// process of its own (one main window a process).
//
// Stand-in: the exchange page's picture code is read from the captcha widget's "code" property,
// as the drawn picture cannot be read here.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <iostream>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"

namespace e2e {
namespace {

constexpr int kPurchasePage = 1;
const QString kRenewed = "主力机";  // phone 100001
constexpr char kRenewedId[] = "100001";
constexpr char kExchangeCode[] = "VEYRA-DEMO-0001";

// The tabs of a tab strip, in the order they are shown (left to right, top to bottom).
QList<QWidget*> tabsOf(QWidget* strip) {
  QList<QWidget*> tabs = ui::shown("TabItem", strip);
  std::sort(tabs.begin(), tabs.end(), [](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return tabs;
}

// Logs in and opens the purchase page's tab (0 购买, 1 续费, 2 兑换).
bool openPurchaseTab(int index) {
  World& world = World::get();
  if (!ui::waitFor([&] { return world.frame()->isVisible(); })) return false;
  if (!ui::logInWithPassword(kDemoAccount)) return false;
  if (!road_steps::showHomePage(kPurchasePage)) return false;
  QWidget* screen = ui::waitForShown("QWidget", "PurchaseScreen");
  QWidget* strip = screen ? ui::waitForShown("VerticalTextTab", {}, screen) : nullptr;
  if (strip == nullptr) return false;
  if (index > 0) {
    const QList<QWidget*> tabs = tabsOf(strip);
    if (index >= tabs.size()) return false;
    ui::click(tabs[index]);
  }
  return true;
}

// The first record of the demo service's output that matches, waiting for it.
Json waitForRecord(const std::function<bool(const Json&)>& matches) {
  Json found;
  ui::waitFor([&] {
    for (const Json& record : road_steps::recordedByService(World::get().serviceOutput())) {
      if (matches(record)) {
        found = record;
        return true;
      }
    }
    return false;
  });
  return found;
}

// The texts of the labels on screen (toasts and notices among them), for a failure's message.
QStringList shownTexts() {
  QStringList texts;
  for (QWidget* label : ui::shown("QLabel")) {
    const QString text = label->property("text").toString();
    if (!text.isEmpty() && text.size() < 60) texts << text;
  }
  return texts;
}

QWidget* buttonReading(const QString& text, QWidget* root) {
  for (QWidget* button : ui::shown("QAbstractButton", root)) {
    if (button->property("text").toString() == text) return button;
  }
  return nullptr;
}

// The order the cashier shows, paid ("支付完成") once the payment came in.
void payAtTheCashier(const Json& order) {
  QWidget* cashier = ui::waitForShown("CashierConfirmationDialog");
  ASSERT_NE(cashier, nullptr) << "no cashier";
  EXPECT_FALSE(ui::shown("QrCodeView", cashier).isEmpty()) << "the cashier shows no QR code";
  const Json paid =
      waitForRecord([&](const Json& r) { return r.value("paid", Json()) == order["order"]; });
  ASSERT_FALSE(paid.is_null()) << "the demo payment never came";
  QWidget* done = buttonReading("支付完成", cashier);
  ASSERT_NE(done, nullptr);
  ui::click(done);
  EXPECT_TRUE(ui::waitFor([] { return ui::shown("CashierConfirmationDialog").isEmpty(); }));
}

// The submit button of the page on screen ("提交订单", painted on a gradient).
// The "提交订单" of the page of that class: a page just left may still be on screen beside it.
QWidget* submitButton(const char* page) {
  QWidget* screen = ui::waitForShown("QWidget", "PurchaseScreen");
  QWidget* shownPage = screen ? ui::waitForShown(page, {}, screen) : nullptr;
  return shownPage ? ui::waitForShown("LinearGradientButton", {}, shownPage) : nullptr;
}

class PurchaseRoads : public ::testing::Test {
 protected:
  // A failed road shows the application's logs.
  void TearDown() override {
    if (!HasFailure()) return;
    QDirIterator logs(World::get().appFolder() + "/logs", QDir::Files,
                      QDirIterator::Subdirectories);
    while (logs.hasNext()) {
      QFile log(logs.next());
      if (log.open(QIODevice::ReadOnly))
        std::cout << log.fileName().toStdString() << ":\n"
                  << log.readAll().right(6000).toStdString() << "\n";
    }
  }
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(PurchaseRoads, BuyingAPhoneAndPayingAtTheCashierListsTheNewPhone) {
  ASSERT_TRUE(openPurchaseTab(0));
  // The goods are read before the page offers its first package.
  ASSERT_TRUE(ui::waitFor([] {
    return !ui::shown("SkuListWidget").isEmpty() &&
           !ui::shown("TappableWidget", ui::shown("SkuListWidget").front()).isEmpty();
  }));
  QWidget* submit = submitButton("PurchaseDevice");
  ASSERT_NE(submit, nullptr);
  ui::click(submit);
  const Json order = waitForRecord([](const Json& r) { return r.value("orderType", "") == "buy"; });
  ASSERT_FALSE(order.is_null()) << "no order reached the service";
  EXPECT_EQ(order["amount"], 1);
  payAtTheCashier(order);

  ASSERT_TRUE(road_steps::showHomePage(0));
  ui::openDeviceTab(0);
  ASSERT_TRUE(ui::waitFor([] {
    for (QWidget* row : ui::phoneRows()) {
      for (QWidget* label : ui::shown("FittedNameLabel", row)) {
        if (label->toolTip().startsWith("新购")) return true;
      }
    }
    return false;
  })) << "the bought phone never showed in the list";
}

TEST_F(PurchaseRoads, RenewingAPhoneTickedInTheTreeOrdersItsRenewal) {
  ASSERT_TRUE(openPurchaseTab(1));
  ASSERT_NE(ui::waitForShown("QWidget", "renewCard"), nullptr)
      << "the renewal page shows no phones";
  ASSERT_TRUE(road_steps::tickInTree("renewCard", kRenewed));
  // The packages show once a phone is ticked.
  ASSERT_TRUE(ui::waitFor([] {
    QWidget* card = ui::shownNamed("renewCard");
    return card != nullptr && !ui::shown("SkuListWidget", card).isEmpty();
  }));
  QWidget* submit = submitButton("RenewDevice");
  ASSERT_NE(submit, nullptr);
  ui::click(submit);
  // "确认续费": the package applies to every phone ticked.
  QWidget* confirm = ui::waitForShown("DevicesRenewConfirmationDialog");
  ASSERT_NE(confirm, nullptr) << "no renewal confirmation";
  QWidget* sure = buttonReading("确定", confirm);
  ASSERT_NE(sure, nullptr);
  ui::click(sure);
  const Json order =
      waitForRecord([](const Json& r) { return r.value("orderType", "") == "renewal"; });
  ASSERT_FALSE(order.is_null()) << "no renewal order reached the service";
  EXPECT_EQ(order["phones"], Json::array({kRenewedId}));
  payAtTheCashier(order);
}

TEST_F(PurchaseRoads, RedeemingTheExchangeCodeRenewsThePhoneTickedInTheTree) {
  ASSERT_TRUE(openPurchaseTab(2));
  QWidget* exchange = ui::waitForShown("ExchangeDevice");
  ASSERT_NE(exchange, nullptr);
  QWidget* strip = ui::waitForShown("TextTab", {}, exchange);
  ASSERT_NE(strip, nullptr);
  const QList<QWidget*> tabs = tabsOf(strip);
  ASSERT_GE(tabs.size(), 2);
  ui::click(tabs[1]);
  ASSERT_NE(ui::waitForShown("QWidget", "exchangeTree"), nullptr);
  ASSERT_TRUE(road_steps::tickInTree("exchangeTree", kRenewed));

  // The form shows once a phone is ticked: the code, the picture code, "确认兑换".
  QWidget* page = nullptr;
  QList<QWidget*> fields;
  QWidget* captcha = nullptr;
  QWidget* redeem = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    page = ui::shownNamed("exchangeRenew");
    if (page == nullptr) return false;
    // The form's fields, not the tree's search.
    fields = ui::shown("NormalVarnoTextField", page);
    QWidget* tree = ui::shownNamed("exchangeTree", page);
    fields.removeIf(
        [tree](QWidget* field) { return tree != nullptr && tree->isAncestorOf(field); });
    captcha = ui::shown("VarnoLocalCaptcha", page).value(0);
    redeem = buttonReading("确认兑换", page);
    return fields.size() >= 2 && captcha != nullptr && redeem != nullptr;
  })) << "the redemption form never showed";
  std::sort(fields.begin(), fields.end(), [](QWidget* a, QWidget* b) {
    return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
  });
  ui::typeInto(fields[0], kExchangeCode);
  const QString pictureCode = captcha->property("code").toString();
  ui::typeInto(fields[1], pictureCode);
  QStringList typed;
  for (QWidget* field : fields) typed << field->findChild<QLineEdit*>()->text();
  ui::click(redeem);

  const Json redeemed = waitForRecord([](const Json& r) { return r.contains("exchangeRenewal"); });
  ASSERT_FALSE(redeemed.is_null())
      << "no redemption reached the service; shown: " << shownTexts().join(" | ").toStdString()
      << "; typed " << typed.join(',').toStdString();
  EXPECT_EQ(redeemed["exchangeRenewal"], kRenewedId);
}

}  // namespace
}  // namespace e2e
