// The purchase screens over the device tree as the application installs it (the neighbour
// services, a real device database, the real dialog tree): the renewal and the renewal-code pages
// show the tree in their mode, the phones ticked in it are the ones sent, and a paid renewal
// empties the tree and refreshes the devices.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "commons/global.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_local_captcha.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "database/app_database.h"
#include "database/device_group.h"
#include "provider/device_renew.h"
#include "provider/device_tree.h"
#include "provider/neighbour_defaults.h"
#include "purchase_test_support.h"
#include "run_task.h"
#include "screen/device/device_purchase_link.h"
#include "screen/device/tree/devices_item_common.h"
#include "screen/device/tree/devices_tree_common.h"
#include "screen/device/tree/devices_tree_common_group.h"
#include "screen/device/tree/tree_tick_box.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"
#include "screen/dialog/confirmation/devices_renew_confirmation_dialog.h"
#include "screen/purchase/order_submission.h"
#include "screen/purchase/page/exchange/exchange_renew.h"
#include "screen/purchase/page/renew_device.h"

namespace {

using namespace purchase_test;

// A phone of the service's own cloud in group "1".
Device ownPhone(const QString& id, const QString& categoryId) {
  // The id, the code and the cloudId all differ, so a request that carried the wrong one would
  // show. The tests below expect the bare id, such as "12", in the requests.
  Device phone = device(id, categoryId);
  phone.code = "code" + id;
  phone.cloudId = "p" + id;
  phone.groupId = "1";
  phone.supplierCode = "lumoyun";
  phone.authType = 0;
  phone.isAuthorizedOperate = 1;
  phone.freezeStatus = 0;
  phone.now = "2024-03-01 10:00:00";
  phone.endTime = "2024-05-01 10:00:00";
  return phone;
}

// Fixture with a container of its own, built from the application's installers, and a database
// holding one group with three phones. Its helpers work on the widgets, while ticked() reads the
// notifier's state, so a test sees whether a click on a row reached the shared selection.
class PurchaseTree : public PurchaseTest {
 protected:
  void SetUp() override {
    PurchaseTest::SetUp();
    // The application's services in place of the recording double.
    services = nullptr;
    // Assigning the new container destroys the one the base made, so nothing read from that one
    // may be used afterwards. Both installers run before a test reads its first notifier.
    container = std::make_unique<ProviderContainer>();
    installNeighbourDefaults(*container);
    installDevicePurchaseTree(*container);
    DeviceGroup group;
    group.id = "1";
    group.name = QStringLiteral("默认分组");
    group.supplierCode = "lumoyun";
    group.isDefault = 0;
    AppDatabase& database = Global::database();
    // The group and its phones go into one batch, which is run to its end before any page is
    // created. Phones 11 and 12 share category c1 and 13 has c2, which the renewal test needs for
    // its refused tick.
    std::vector<SqlWrite> writes{database.deviceGroups.insert(group)};
    for (const Device& phone : {ownPhone("11", "c1"), ownPhone("12", "c1"), ownPhone("13", "c2")}) {
      writes.push_back(database.devices.insert(phone));
    }
    test_support::runTask(database.batch(std::move(writes)));
  }
  // The database is closed last, after the base has taken down its own part.
  void TearDown() override {
    PurchaseTest::TearDown();
    Global::closeDatabase();
  }

  DeviceTreeNotifier& tree() { return container->read<DeviceTreeNotifier>(); }
  // Keeps the order of selectedDevices, which is the order of ticking and not that of the rows.
  // Each phone must have an id, since it is dereferenced unchecked.
  QStringList ticked() {
    QStringList ids;
    for (const Device& phone : tree().state().selectedDevices) ids << *phone.id;
    return ids;
  }

  // The page's tree, its only group expanded with its three phones.
  DevicesTreeCommon* expandedTree(QWidget* page, DeviceTreeType type) {
    // A function that returns a value cannot use ASSERT macros, so problems are reported with
    // EXPECT and by returning null; callers have to assert on the result before they use the tree.
    auto* shown = page->findChild<DevicesTreeCommon*>();
    EXPECT_NE(shown, nullptr);
    if (shown == nullptr) return nullptr;
    EXPECT_EQ(shown->type(), type);
    waitUntil([shown] { return shown->groups().size() == 1; }, "the tree's group");
    // Checked again after the wait, so that groups()[0] is not reached on an empty list.
    if (shown->groups().size() != 1) return nullptr;
    shown->groups()[0]->tapTitle();
    waitUntil([shown] { return shown->groups()[0]->rows().size() == 3; }, "the tree's phones");
    return shown->groups()[0]->rows().size() == 3 ? shown : nullptr;
  }
  // Ticks the row of the phone through its tick box, as the user does.
  void tick(DevicesTreeCommon* shown, const QString& id) {
    // Only a missing row is a failure here. A tick that the tree refuses passes silently, so the
    // caller has to compare ticked() itself.
    for (DevicesItemCommon* row : shown->groups()[0]->rows()) {
      if (row->device().id == id) {
        QTest::mouseClick(row->tickBox(), Qt::LeftButton);
        settle();
        return;
      }
    }
    ADD_FAILURE() << "no row for " << id.toStdString();
  }
};

TEST_F(PurchaseTree, RenewalCodePageTicksPhonesInItsTreeAndRedeemsForTheFirst) {
  // Starts from another mode on purpose: the exchange mode found below must then have been set by
  // the page.
  tree().setDeviceTreeType(DeviceTreeType::authorize);
  auto* page = new ExchangeRenew(*container, host.get());
  page->resize(1000, 700);
  page->show();
  settle();
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::exchange);
  DevicesTreeCommon* shown = expandedTree(page, DeviceTreeType::exchange);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(page->showsForm());

  // Ticked against the order of the ids, so that "the first" is clearly the first one ticked: 12,
  // not 11.
  tick(shown, "12");
  tick(shown, "11");
  EXPECT_EQ(ticked(), QStringList({"12", "11"}));
  EXPECT_TRUE(page->showsForm());

  routeEnvelope("POST", "/api/productCode/exchangeRenewal", 200, nullptr);
  page->codeField()->updateText(QStringLiteral("RENEW-1"));
  // The captcha field is emptied before the page's current code is typed, so the input holds that
  // code and nothing else.
  page->captchaField()->input()->clear();
  QTest::keyClicks(page->captchaField()->input(), page->captcha()->code());
  run(page->_submit());
  // Two phones are ticked, yet one request goes out, with the id of the first alone.
  EXPECT_EQ(
      received(),
      std::vector<std::string>{
          R"(POST /api/productCode/exchangeRenewal {"exchangeCode":"RENEW-1","userProductId":"12"})"});
  // Redeemed: the tree emptied in its mode.
  EXPECT_TRUE(ticked().isEmpty());
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::exchange);
  EXPECT_FALSE(page->showsForm());
}

TEST_F(PurchaseTree, RenewalPageRenewsTheTickedPhonesAndAPaidRenewalEmptiesTheTree) {
  // Each category has its own package, r30 for c1 and s30 for c2, so the skuId sent later shows
  // which category was used. 30 * 86400 is 30 days in seconds.
  route(
      "GET", "/api/goods/v3/goods/allInfoCategoryPC",
      catalogue(Json::array({spu(
          "A", Json::array(
                   {category("c1", "Android 10", Json::array({sku("r30", 30, 30 * 86400)})),
                    category("c2", "Android 12", Json::array({sku("s30", 50, 30 * 86400)}))}))})));
  auto* page = new RenewDevice(*container, host.get());
  page->resize(1100, 800);
  page->show();
  waitUntil([page] { return page->view() != RenewDevice::View::loading; }, "the phones");
  ASSERT_EQ(page->view(), RenewDevice::View::devices);
  settle();
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::renewal);
  DevicesTreeCommon* shown = expandedTree(page, DeviceTreeType::renewal);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->allTickBox(), nullptr);  // no overall box when renewing
  EXPECT_FALSE(page->showsPackages());

  // A phone of another category cannot join the first one's.
  tick(shown, "12");
  tick(shown, "13");
  tick(shown, "11");
  EXPECT_EQ(ticked(), QStringList({"12", "11"}));
  EXPECT_TRUE(page->showsPackages());
  EXPECT_EQ(page->countLabel()->text(), QStringLiteral("2"));
  // No package is clicked: the page picks one by itself once phones are ticked, and submitting has
  // to wait for it.
  waitUntil([this] { return container->read<DeviceRenewNotifier>().state().sku() != nullptr; },
            "the package");
  container->read<DeviceRenewNotifier>().setPayTypeCode(2);

  service.clearRequests();
  routeEnvelope("POST", "/api/v2/order/submitRenewal", 200, Json{{"orderNo", "88"}});
  route("POST", "/api/order/getOrderStr", Json{{"code", 200}, {"data", {{"url", "alipay://88"}}}});
  // This opens the confirmation dialog; the order itself is sent by _confirm() below.
  page->_submit();
  auto* confirmation =
      qobject_cast<DevicesRenewConfirmationDialog*>(dialog(DevicesRenewConfirmationDialog::tag));
  ASSERT_NE(confirmation, nullptr);
  run(confirmation->_confirm());
  advance(300ms);
  ASSERT_FALSE(received().empty());
  // r30 belongs to the category of the ticked phones, and the ids go out in the order of ticking.
  EXPECT_EQ(
      received().front(),
      R"(POST /api/v2/order/submitRenewal {"skuId":"r30","userProductIds":["12","11"],"renewalSeconds":null})");

  // Paid: the tree is emptied and the devices are fetched again.
  auto* cashier = qobject_cast<CashierConfirmationDialog*>(dialog(order_submission::cashierTag));
  ASSERT_NE(cashier, nullptr);
  // Cleared so that the first request found below is one caused by the paid button.
  service.clearRequests();
  QTest::mouseClick(cashier->paidButton(), Qt::LeftButton);
  advance(300ms);
  waitUntil([this] { return !received().empty(); }, "the device refresh");
  EXPECT_TRUE(ticked().isEmpty());
  EXPECT_EQ(received().front(), "GET /api/mobileGroup/list");
  // Waits until the overlay is gone, so that the refresh is not still running when the fixture is
  // taken down.
  waitUntil([this] { return loadingText() == std::nullopt; }, "the refresh's end");
}

}  // namespace
