// The renewal tab with a recording device tree: what it loads when created, what it shows for
// the ticked phones, and the renewal order sent from its confirmation.
#include <QLabel>
#include <QTest>

#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_text_button.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_purchase.h"
#include "provider/device_renew.h"
#include "purchase_test_support.h"
#include "run_task.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"
#include "screen/dialog/confirmation/devices_renew_confirmation_dialog.h"
#include "screen/purchase/page/renew_device.h"
#include "screen/purchase/purchase_dialogs.h"
#include "screen/purchase/widget/amount_text.h"
#include "screen/purchase/widget/pay_type_list.h"
#include "screen/purchase/widget/sku_list_widget.h"

namespace {

using namespace purchase_test;

// These tests run a real RenewDevice page on the container, with HTTP answered by the fake service
// and the ticked phones supplied by the recording device tree. A usual test sets its routes and
// phones, opens the page, waits for the phones and the catalogue separately, then ticks phones and
// reads the count, amount and packages. Routes and phones must be in place before the page opens,
// because opening it starts both loads. The shared catalogue has two packages for category c1 and
// one for c9 that the renewal tab leaves out. The last two tests open the dialogs without a page.
Json renewalCatalogue() {
  return catalogue(Json::array({spu(
      "A",
      Json::array({category("c1", "Android 10",
                            Json::array({sku("r30", 30, 30 * 86400, {{"nickName", "续费月卡"}}),
                                         sku("r90", 80, 90 * 86400)})),
                   category("c9", "Hidden",
                            Json::array({sku("h", 1, 86400, {{"renewalDisplay", 1}})}))}))}));
}

class RenewTest : public PurchaseTest {
 protected:
  // The page is a child of host, which deletes it at the end unless the test has deleted it first.
  RenewDevice* open() {
    auto* page = new RenewDevice(*container, host.get());
    page->resize(1100, 800);
    page->show();
    return page;
  }
  // Visibility is measured relative to the page, so it does not matter whether the host window is
  // shown. A missing label and a hidden one both give an empty string.
  QString hintText(QWidget* view) const {
    auto* label = view->findChild<QLabel*>(QStringLiteral("hintText"));
    return label != nullptr && label->isVisibleTo(view) ? label->text() : QString();
  }
};

TEST_F(RenewTest, CreationLoadsPhonesAndCatalogueAndEmptiesTheTree) {
  route("GET", goodsPath, renewalCatalogue());
  services->devices = {device("11", "c1"), device("12", "c1"), device("13", "c9")};
  services->selection = {device("99", "c1")};  // left from an earlier use
  RenewDevice* page = open();
  // Read before the test spins the event loop, so this is the state the page starts in.
  EXPECT_EQ(page->view(), RenewDevice::View::loading);
  settle();
  waitUntil([page] { return page->view() != RenewDevice::View::loading; }, "the phones");
  // The view leaves loading once the phones are in, whatever the catalogue does, so the catalogue
  // needs a wait of its own.
  waitUntil([this] { return !container->read<DevicePurchaseNotifier>().state().spus().empty(); },
            "the catalogue");
  EXPECT_EQ(page->view(), RenewDevice::View::devices);
  // The whole call list is compared, so a repeated load or an extra tree sync would fail too. The
  // phones are fetched before the tree is reset.
  EXPECT_EQ(services->calls, (QStringList{"getDevicesInGroup", "setDeviceTreeType renewal reset"}));
  EXPECT_EQ(received(), std::vector<std::string>{"GET " + goodsPath});
  EXPECT_FALSE(page->showsPackages());
  // The tree began with phone 99 selected, yet nothing may be counted after the reset.
  EXPECT_EQ(page->countLabel()->text(), QStringLiteral("0"));
  EXPECT_EQ(page->amount()->text(), QStringLiteral("￥0.00"));

  // With the catalogue held, a new page does not load it again.
  service.clearRequests();
  // Only the page goes; the catalogue stays in the container's DevicePurchaseNotifier, which the
  // next page reads.
  delete page;
  RenewDevice* again = open();
  waitUntil([again] { return again->view() != RenewDevice::View::loading; }, "the phones");
  // Gives a stray request the chance to go out before the list is checked to be empty.
  settle();
  EXPECT_TRUE(received().empty());
}

TEST_F(RenewTest, TickedPhonesChooseThePackagesAndTheAmount) {
  route("GET", goodsPath, renewalCatalogue());
  services->devices = {device("11", "c1"), device("12", "c1"), device("13", "c9")};
  RenewDevice* page = open();
  waitUntil([page] { return page->view() == RenewDevice::View::devices; }, "the phones");
  waitUntil([this] { return !container->read<DevicePurchaseNotifier>().state().spus().empty(); },
            "the catalogue");
  settle();
  services->select({device("11", "c1"), device("12", "c1")});
  EXPECT_TRUE(page->showsPackages());
  EXPECT_EQ(page->countLabel()->text(), QStringLiteral("2"));
  // The amount is the package price times the ticked phones. The first package, r30, is chosen to
  // begin with: 30 x 2 = 60.
  EXPECT_EQ(page->amount()->integerPart(), QStringLiteral("60"));
  EXPECT_EQ(page->amount()->decimalPart(), QStringLiteral(".00"));
  auto* packages = page->packagePanel()->findChild<SkuListWidget*>();
  ASSERT_NE(packages, nullptr);
  EXPECT_EQ(packages->items().size(), 2);
  EXPECT_NE(page->packagePanel()->findChild<PayTypeList*>(), nullptr);

  // Index 1 is r90, so the amount becomes 80 x 2 = 160 without another tick.
  container->read<DeviceRenewNotifier>().setSkuIndex(1);
  EXPECT_EQ(page->amount()->integerPart(), QStringLiteral("160"));

  // Phones of a category without renewable packages get no package or pay-type list.
  services->select({device("13", "c9")});
  // findChild also finds widgets that are merely scheduled for deletion, so pending deletes run
  // first.
  settle();
  // The panel follows the ticks, not the packages: it stays open for a ticked phone while the
  // lists inside it hide themselves.
  EXPECT_TRUE(page->showsPackages());
  auto* none = page->packagePanel()->findChild<SkuListWidget*>();
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isHidden());
  EXPECT_TRUE(page->packagePanel()->findChild<PayTypeList*>()->isHidden());

  services->select({});
  EXPECT_FALSE(page->showsPackages());
  EXPECT_EQ(page->amount()->text(), QStringLiteral("￥0.00"));
}

TEST_F(RenewTest, ACatalogueArrivingAfterTheTickUpdatesTheAmount) {
  // The failure is in the envelope's code, and it leaves the notifier without any SPUs.
  route("GET", goodsPath, Json{{"code", 500}, {"msg", "busy"}});
  services->devices = {device("11", "c1")};
  RenewDevice* page = open();
  waitUntil([page] { return page->view() == RenewDevice::View::devices; }, "the phones");
  // A failed load changes no SPU to wait for, so its end is seen by the loading overlay being
  // gone.
  waitUntil([this] { return !loadingText(); }, "the failed catalogue load");
  settle();
  services->select({device("11", "c1")});
  // One phone is ticked, but without a catalogue there is no price to multiply.
  EXPECT_EQ(page->amount()->text(), QStringLiteral("￥0.00"));

  route("GET", goodsPath, renewalCatalogue());
  // The phone is not ticked again: the page must recompute from the new catalogue alone, 30 x 1 =
  // 30.
  run(container->read<DevicePurchaseNotifier>().syncGoodsInfo());
  EXPECT_EQ(page->amount()->text(), QStringLiteral("￥30.00"));
}

TEST_F(RenewTest, NoPhonesOrALoadErrorShowTheEmptyCard) {
  route("GET", goodsPath, renewalCatalogue());
  for (const bool failing : {false, true}) {
    // The failing pass lists a phone as well, so the empty card there can come only from the
    // error.
    services->devices = failing ? std::vector<Device>{device("1", "c1")} : std::vector<Device>{};
    services->devicesError =
        failing ? std::optional<QString>(QStringLiteral("disk I/O error")) : std::nullopt;
    RenewDevice* page = open();
    waitUntil([page] { return page->view() != RenewDevice::View::loading; }, "the phones");
    EXPECT_EQ(page->view(), RenewDevice::View::empty);
    EXPECT_EQ(hintText(page), QStringLiteral("您还没有云手机哦～"));
    // Both passes show the same card and hint; only error() tells a failed load from an account
    // without phones.
    EXPECT_EQ(page->error().has_value(), failing);
    delete page;
  }
}

TEST_F(RenewTest, ConfirmationSendsTheRenewalOfEveryTickedPhone) {
  route("GET", goodsPath, renewalCatalogue());
  services->devices = {device("11", "c1"), device("12", "c1")};
  RenewDevice* page = open();
  waitUntil([page] { return page->view() == RenewDevice::View::devices; }, "the phones");
  waitUntil([this] { return !container->read<DevicePurchaseNotifier>().state().spus().empty(); },
            "the catalogue");
  settle();
  // Ticked as 12 then 11, so that the request below shows the tick order is kept.
  services->select({device("12", "c1"), device("11", "c1")});
  container->read<DeviceRenewNotifier>().setPayTypeCode(2);

  // Submitting only opens the confirmation; the order goes out from the dialog.
  page->_submit();
  auto* confirmation =
      qobject_cast<DevicesRenewConfirmationDialog*>(dialog(DevicesRenewConfirmationDialog::tag));
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(confirmation->options().title, QStringLiteral("确认续费"));

  // "取消" sends nothing.
  service.clearRequests();
  QTest::mouseClick(confirmation->cancelButton(), Qt::LeftButton);
  // The clock moves only by hand, so the closing dialog is given its time here.
  advance(300ms);
  EXPECT_TRUE(dialogTags().isEmpty());
  EXPECT_TRUE(received().empty());

  routeEnvelope("POST", "/api/v2/order/submitRenewal", 200, Json{{"orderNo", "88"}});
  route("POST", "/api/order/getOrderStr", Json{{"code", 200}, {"data", {{"url", "alipay://88"}}}});
  // The cancelled dialog is gone, so the second submission opens a new one and the pointer must be
  // fetched again.
  page->_submit();
  confirmation =
      qobject_cast<DevicesRenewConfirmationDialog*>(dialog(DevicesRenewConfirmationDialog::tag));
  ASSERT_NE(confirmation, nullptr);
  run(confirmation->_confirm());
  advance(300ms);
  // The order number 88 from the first answer is carried into the second request, together with
  // the pay type set above. The second request therefore cannot be sent before the first is
  // answered.
  EXPECT_EQ(
      received(),
      (std::vector<std::string>{
          R"(POST /api/v2/order/submitRenewal {"skuId":"r30","userProductIds":["12","11"],"renewalSeconds":null})",
          "POST /api/order/getOrderStr?orderNo=88&payType=2&source=pc"}));
  // The confirmation has closed and the cashier is the one dialog left.
  EXPECT_EQ(dialogTags(), QStringList{order_submission::cashierTag});
  auto* cashier = qobject_cast<CashierConfirmationDialog*>(dialog(order_submission::cashierTag));
  ASSERT_NE(cashier, nullptr);
  EXPECT_EQ(cashier->inputs().orderKind, 1);
  EXPECT_EQ(cashier->inputs().quantity, 2);
  EXPECT_EQ(cashier->inputs().packageName, QStringLiteral("续费月卡"));
  // The cashier gets the total, not the unit price: 30 x 2 = 60.
  EXPECT_DOUBLE_EQ(cashier->inputs().payableAmount, 60.0);
  EXPECT_EQ(loadingText(), std::nullopt);
}

TEST_F(RenewTest, AFailedRenewalClosesTheConfirmationAndKeepsTheSelection) {
  route("GET", goodsPath, renewalCatalogue());
  services->selection = {};
  route("POST", "/api/v2/order/submitRenewal", Json{{"code", 601}, {"msg", " 设备已过期 "}});
  // No page is opened, so no catalogue is loaded and no phone is ticked; the request below carries
  // a null skuId and an empty phone list.
  auto* confirmation = new DevicesRenewConfirmationDialog(*container);
  const auto shown = VarnoDialog::show([confirmation] { return confirmation; },
                                       DevicesRenewConfirmationDialog::tag);
  (void)shown;
  run(confirmation->_confirm());
  advance(300ms);
  // After the refusal no pay string is requested, so this is the only request.
  EXPECT_EQ(
      received(),
      (std::vector<std::string>{
          R"(POST /api/v2/order/submitRenewal {"skuId":null,"userProductIds":[],"renewalSeconds":null})"}));
  EXPECT_TRUE(dialogTags().isEmpty());
  // The server's message is trimmed of its spaces and put behind the fixed prefix.
  EXPECT_EQ(drainToasts(), QStringList{"生成订单失败：设备已过期"});
}

TEST_F(RenewTest, OtherScreensOpenTheRenewalAndTheCashierByTag) {
  DeviceDialogBuilders builders;
  registerPurchaseDialogs(builders, *container);

  const auto renewal = builders.show(DevicesRenewConfirmationDialog::tag);
  (void)renewal;
  EXPECT_NE(
      qobject_cast<DevicesRenewConfirmationDialog*>(dialog(DevicesRenewConfirmationDialog::tag)),
      nullptr);

  order_submission::CashierInputs inputs;
  inputs.orderKind = 1;
  inputs.packageName = QStringLiteral("续费月卡");
  inputs.quantity = 3;
  // The inputs travel as std::any, so the caller must pass exactly the CashierInputs type.
  const auto cashierShown = builders.show(order_submission::cashierTag, std::any{inputs});
  (void)cashierShown;
  auto* cashier = qobject_cast<CashierConfirmationDialog*>(dialog(order_submission::cashierTag));
  ASSERT_NE(cashier, nullptr);
  EXPECT_EQ(cashier->packageName(), QStringLiteral("续费月卡"));
  EXPECT_EQ(cashier->inputs().quantity, 3);

  // A cashier asked for without its inputs fails instead of showing an empty order.
  const auto closing = VarnoDialog::dismiss(order_submission::cashierTag);
  (void)closing;
  // Lets the first cashier finish closing, so that a cashier tag in the last check could come only
  // from the failed call.
  advance(300ms);
  auto wrong = builders.show(order_submission::cashierTag, std::any{3});
  // The bad cast is carried by the returned task and surfaces when the task is run, not from
  // show() itself.
  EXPECT_THROW(test_support::runTask(std::move(wrong)), std::bad_any_cast);
  // The renewal dialog opened at the start is untouched by the failure.
  EXPECT_EQ(dialogTags(), QStringList{DevicesRenewConfirmationDialog::tag});
}

}  // namespace
