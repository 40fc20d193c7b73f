// The dialogs on one phone, the model changes chosen in a dialog, the device count and the
// success notice: what each sends, what follows, and the registration of every tag.
#include <nlohmann/json.hpp>

#include <QLabel>

#include "commons/widgets/varno_circle_checkbox.h"
#include "commons/widgets/varno_dialog_box.h"
#include "data/control_device_data_module.h"
#include "device_operation_dialogs_fixture.h"
#include "provider/device_purchase_pages.h"
#include "provider/global_data.h"
#include "provider/home_page.h"
#include "screen/device/operation/device_batch_custom_confirmation_dialog.h"
#include "screen/device/operation/device_batch_manually_confirmation_dialog.h"
#include "screen/device/operation/device_number_input.h"
#include "screen/device/operation/device_operation_confirmation_dialog.h"
#include "screen/device/operation/device_over_expire_confirmation_dialog.h"
#include "screen/device/operation/device_rename_confirmation_dialog.h"
#include "screen/device/operation/device_replace_confirmation_dialog.h"
#include "screen/device/operation/device_single_confirmation_dialogs.h"

namespace device_operation_test {
namespace {

using nlohmann::ordered_json;

// Records a page switch as "purchase <key>" and finishes at once, so no real purchase page is
// needed. A missing page, or one that does not hold a string, is recorded as "purchase -".
class PurchasePagesLog : public DevicePurchasePages {
 public:
  // The list is held by reference and must outlive this object; here it is the fixture's own
  // `calls`.
  explicit PurchasePagesLog(QStringList& calls) : _calls(calls) {}
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page, bool) override {
    const QString* key = page ? std::get_if<QString>(&*page) : nullptr;
    _calls << "purchase " + (key ? *key : QString("-"));
    co_return;
  }

 private:
  QStringList& _calls;
};

class SingleDialogs : public OperationDialogsTest {
 protected:
  void SetUp() override {
    OperationDialogsTest::SetUp();
    providers.container.overrideWith<DevicePurchasePages>(
        [this](ProviderContainer&) { return std::make_unique<PurchasePagesLog>(calls); });
  }

  // Gives the body of the first request to `path` since the requests were last cleared, so a test
  // that sends several to one path has to clear them in between. Without a match the result is a
  // JSON null, which fails a comparison with an expected object.
  Json bodyOf(const std::string& path) {
    for (const auto& request : service.requests()) {
      if (request.path == path) return ordered_json::parse(request.body);
    }
    return nullptr;
  }
};

// As the tests below use it, authType 1 is a phone lent to somebody else and 2 a phone lent to
// this user.
Device shared(const QString& id, qint64 authType) {
  Device device = phone(id);
  device.authType = authType;
  return device;
}

TEST_F(SingleDialogs, EveryTagIsRegisteredAndArgumentsOfAnotherTypeAreRefused) {
  DeviceDialogBuilders& builders = providers.container.read<DeviceDialogBuilders>();
  for (const char* tag :
       {"deviceBatchHintConfirmationDialog", "deviceBatchRestartConfirmationDialog",
        "deviceBatchResetConfirmationDialog", "deviceBatchRandomConfirmationDialog",
        "deviceBatchCustomConfirmationDialog", "deviceBatchManuallyConfirmationDialog",
        "deviceBatchRenameConfirmationDialog", "deviceBatchAppControlConfirmationDialog",
        "deviceOperationConfirmationDialog", "deviceOverExpireConfirmationDialog",
        "deviceRenameConfirmationDialog", "deviceReplaceConfirmationDialog",
        "deviceResetConfirmationDialog", "deviceRestartConfirmationDialog",
        "deviceNumberInputDialog", "successConfirmationDialog"}) {
    EXPECT_TRUE(builders.contains(tag)) << tag;
  }
  // The refusal comes out of the task as an exception; the check after it shows that no half-built
  // dialog stays open under the tag.
  EXPECT_THROW(test_support::runTask(
                   builders.show("deviceRestartConfirmationDialog", QString("not a phone"))),
               std::invalid_argument);
  EXPECT_TRUE(OverlayHost::instance().dialogTags().isEmpty());
}

TEST_F(SingleDialogs, ConsentNamesTheDirectionRecordsTheAccountAndOpensThePhone) {
  login("13800000001");
  Device lentOut = shared("1", 1);
  Device lentIn = shared("2", 2);
  store({lentOut, lentIn});
  // Phone 1 has a connection entry in the control area; phone 2 is outside it.
  placeQuietly({lentOut});
  // With this entry in place, agreeing for phone 1 goes straight to StartControl: the runner calls
  // checked below hold no StartPreview.
  manager().modifyDeviceToken("1", Json{{"podId", "p1"}, {"state", 1}});

  auto* fromTile = open<DeviceOperationConfirmationDialog>(
      "deviceOperationConfirmationDialog",
      DeviceOperationConfirmationArgs{1, lentOut, std::nullopt});
  ASSERT_NE(fromTile, nullptr);
  EXPECT_TRUE(fromTile->text().startsWith("您正在操作授权给他人的云手机"));
  test_support::runTask(fromTile->agree());
  EXPECT_EQ(outcome->result, QVariant(true));
  // Agreeing stores the logged-in account's number in the local record, here 13800000001, as well
  // as opening the phone.
  EXPECT_EQ(*folder.record()->authList(), QStringList{"13800000001"});
  EXPECT_EQ(runnerCalls(1), QStringList{"StartControl "});
  EXPECT_EQ(data().state().selectedDevices.size(), 1u);

  auto* fromList = open<DeviceOperationConfirmationDialog>(
      "deviceOperationConfirmationDialog", DeviceOperationConfirmationArgs{2, lentIn, 2});
  EXPECT_TRUE(fromList->text().startsWith("您正在操作他人授权给您的云手机"));
  // Phone 2 has no connection entry, so its tokens are requested. The empty list gives it none,
  // and the test goes no further than its selection.
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  test_support::runTask(fromList->agree());
  // Put into the control area first; the list keeps the account once.
  EXPECT_TRUE(
      bridge_test::eventually([&] { return data().state().selectedDeviceIds().contains("2"); }));
  EXPECT_EQ(*folder.record()->authList(), QStringList{"13800000001"});
  EXPECT_EQ(outcome->result, QVariant(true));
}

// Agreeing closes the consent as soon as the phone's opening has started, not once the phone
// streams: the dialog does not stand unchanged while the phone connects. The phone opens once
// it streams.
TEST_F(SingleDialogs, ConsentClosesWhileThePhoneItOpensStillConnects) {
  login("13800000001");
  Device lentIn = shared("2", 2);
  // The supplier, together with the token reply below, takes the phone as far as StartPreview,
  // where it stays connecting until the runner reports a change.
  lentIn.supplierCode = "baiduyun";
  store({lentIn});
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array({tokenItem("2", "p2")})));
  auto* dialog = open<DeviceOperationConfirmationDialog>(
      "deviceOperationConfirmationDialog", DeviceOperationConfirmationArgs{2, lentIn, 2});
  ASSERT_NE(dialog, nullptr);
  // A real click leaves the agreement running in the background, so the states between the start
  // of the connection and its end can be observed.
  tap(button(dialog, "confirm"));
  ASSERT_TRUE(runnerSent("StartPreview"));
  ASSERT_TRUE(
      bridge_test::eventually([&] { return data().state().selectedDeviceIds().contains("2"); }));
  ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));
  EXPECT_EQ(outcome->result, QVariant(true));
  // These two checks are the point of the test: the dialog has already closed with true while the
  // phone is still starting and no StartControl has been sent.
  EXPECT_EQ(manager().state().connectionState("2"), CloudPhoneState::starting);
  EXPECT_FALSE(runnerCalls().join('|').contains("StartControl"));

  // The runner's report of status 2 with a texture completes the connection, and StartControl for
  // phone 2 follows from it without another click.
  runner.send(
      "ConnectionChanged",
      EncodableMap{{"deviceId", "2"}, {"status", std::int64_t{2}}, {"textureId", std::int64_t{7}}});
  ASSERT_EQ(runnerCalls(1), QStringList({"StartControl "}));
  EXPECT_EQ(valueOf(runner.calls.back().arguments, "id"), "2");
}

TEST_F(SingleDialogs, ExpiryNoticeAcknowledgesLentPhonesAndLeadsOwnPhonesToThePurchasePage) {
  auto* lent = open<DeviceOverExpireConfirmationDialog>("deviceOverExpireConfirmationDialog",
                                                        shared("1", 2));
  EXPECT_NE(lent->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(button(lent, "confirm")->text(), "确认");
  // A click merely starts the closing, which ends on a later turn of the event loop; hence the
  // wait before the outcome is read.
  button(lent, "confirm")->click();
  ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));
  // Acknowledging the notice for a lent phone must not lead to the purchase page, since the button
  // there is a plain confirmation.
  EXPECT_TRUE(calls.filter("purchase").isEmpty());

  auto* own =
      open<DeviceOverExpireConfirmationDialog>("deviceOverExpireConfirmationDialog", phone("2"));
  EXPECT_EQ(button(own, "confirm")->text(), "去购买");
  button(own, "confirm")->click();
  ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));
  // Both effects are needed: the home page makes the purchase page active, and the purchase pages
  // are told which of their own pages to show.
  EXPECT_EQ(providers.container.read<HomePageNotifier>().state().activePageKey(), "purchase");
  EXPECT_TRUE(calls.contains("purchase purchase"));
}

TEST_F(SingleDialogs, TheDeviceManagerShowsTheExpiryNoticeOfThisModule) {
  Device expired = phone("1");
  store({expired});
  placeQuietly({expired});
  // An entry with state -5 is what makes popupDevices answer with the expiry notice here instead
  // of opening the phone.
  manager().modifyDeviceToken("1", Json{{"state", -5}});

  test_support::runTask(manager().popupDevices(expired));

  // Looking at the widget's class as well as its tag proves that the manager reached the
  // registered builder and not another dialog under the same name.
  const QList<QWidget*> contents = OverlayHost::instance().dialogContents();
  ASSERT_EQ(contents.size(), 1);
  EXPECT_NE(qobject_cast<DeviceOverExpireConfirmationDialog*>(contents[0]), nullptr);
  EXPECT_EQ(OverlayHost::instance().dialogTags(),
            QStringList{"deviceOverExpireConfirmationDialog"});
}

TEST_F(SingleDialogs, RenameStartsDisabledRefusesLongNamesAndSyncsAfterSuccess) {
  service.reply("PUT", "/api/userProduct", Reply::envelope(200, nullptr));
  auto* dialog = open<DeviceRenameConfirmationDialog>("deviceRenameConfirmationDialog", phone("7"));
  QCoreApplication::processEvents();
  auto* field = child<VarnoTextField>(dialog, "name");
  EXPECT_EQ(field->text(), "phone7");
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());

  // 33 characters are one more than the limit of 32. The text is kept and reported as an error,
  // and the confirm button stays disabled.
  type(dialog, "name", QString(33, 'x'));
  EXPECT_EQ(field->errorText(), "新名称必须为1-32个非特殊字符");
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());
  // Special characters are dropped while typing, not reported: "new|name?" loses two characters
  // and leaves the valid "newname", which enables the button.
  type(dialog, "name", "new|name?");
  EXPECT_EQ(field->text(), "newname");
  ASSERT_TRUE(button(dialog, "confirm")->isEnabled());

  test_support::runTask(dialog->confirm());

  const auto requests = service.requests();
  ASSERT_FALSE(requests.empty());
  // The rename has to be the first request, because the synchronisation that follows it can send
  // requests of its own.
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].target, "/api/userProduct?id=7&name=newname");
  // The loading text belongs to the synchronisation of the phone data, so its presence shows that
  // the successful rename went on to refresh the list.
  EXPECT_TRUE(dialogs.calls.contains("loading 同步云机数据..."));
  EXPECT_EQ(outcome->result, QVariant(true));
}

TEST_F(SingleDialogs, ReplaceOfASharedPhoneOnlyExplainsAndAnOwnPhoneMovesItsIpUnlessUnticked) {
  auto* notice =
      open<DeviceReplaceConfirmationDialog>("deviceReplaceConfirmationDialog", shared("1", 1));
  EXPECT_NE(notice->findChild<VarnoDialogBox*>()->options().title, std::nullopt);
  EXPECT_EQ(*notice->findChild<VarnoDialogBox*>()->options().title, "更换云手机提示");
  // The notice for a shared phone has nothing to cancel: its one action closes it, and the empty
  // request list below confirms that nothing was replaced.
  EXPECT_EQ(notice->findChild<VarnoTextButton*>("cancel"), nullptr);
  test_support::runTask(notice->confirm());
  EXPECT_TRUE(service.requests().empty());

  Device own = phone("3");
  // The bound IP gives the dialog its "ip" tick, which starts ticked; the tap below clears it, and
  // the request then carries ipTransfer=0.
  own.isBindIp = 1;
  store({own});
  placeQuietly({own});
  // These lists are global and not part of the provider container. They are filled by hand so that
  // the checks below can see the replacement take phone 3 and group 1 out of control.
  Global::controlDeviceDataModule().controlledDeviceIds << "3";
  Global::controlDeviceDataModule().controlledGroupIds << "1";
  service.reply("GET", "/api/phone/newPhone3", Reply::envelope(200, nullptr));
  auto* dialog = open<DeviceReplaceConfirmationDialog>("deviceReplaceConfirmationDialog", own);
  EXPECT_EQ(*dialog->findChild<VarnoDialogBox*>()->options().title, "确认更换云手机");
  tap(child(dialog, "ip"));
  EXPECT_FALSE(dialog->ipTransfer());

  test_support::runTask(dialog->confirm());

  EXPECT_EQ(requestsTo("/api/phone/newPhone3"),
            QStringList{"GET /api/phone/newPhone3?productId=3&ipTransfer=0"});
  EXPECT_TRUE(outcome->closed);
  // Unlike the restart and rename dialogs, which close with true, this one closes without a value,
  // so a caller cannot read success from the result.
  EXPECT_FALSE(outcome->result.isValid());
  EXPECT_FALSE(Global::controlDeviceDataModule().controlledDeviceIds.contains("3"));
  EXPECT_FALSE(Global::controlDeviceDataModule().controlledGroupIds.contains("1"));
  // The deselection is not finished when confirm returns, so it is waited for and not checked at
  // once.
  ASSERT_TRUE(bridge_test::eventually([&] { return data().state().selectedDevices.empty(); }));
  EXPECT_EQ(messages.drain(1).value(0),
            "toast ✓ 更换云机成功，该云机将在1-3分钟内重置，请耐心等待");
}

TEST_F(SingleDialogs, SingleRestartAndResetUseThePhonesSupplierAndOnlyAnAcceptedRestartIsTold) {
  Device baidu = phone("5");
  baidu.supplierCode = "baiduyun";
  store({baidu});
  placeQuietly({baidu});
  // A copy of the phone's entry, compared after the refused restart to show that a failure changes
  // nothing in the connection state.
  const Json before = *manager().state().entry("5");

  service.reply("POST", "/api/phone/restartBatchBody", Reply::envelope(500, nullptr, "忙"));
  auto* restart = open<DeviceRestartConfirmationDialog>("deviceRestartConfirmationDialog", baidu);
  test_support::runTask(restart->confirm());
  // A refused restart leaves no trace: the runner hears nothing, the entry is unchanged and the
  // dialog stays open for another try.
  EXPECT_TRUE(runnerCalls().isEmpty());
  EXPECT_EQ(*manager().state().entry("5"), before);
  EXPECT_TRUE(isOpen("deviceRestartConfirmationDialog"));

  // The new reply takes the place of the failing one, and the same open dialog is confirmed again,
  // as a user would retry.
  service.reply("POST", "/api/phone/restartBatchBody", Reply::envelope(200, nullptr));
  test_support::runTask(restart->confirm());
  EXPECT_EQ(runnerCalls(1), QStringList{"RestartPhone 5"});
  // After the accepted restart the runner has been told and the phone's entry is at state 1.
  EXPECT_EQ((*manager().state().entry("5"))["state"], 1);
  EXPECT_EQ(outcome->result, QVariant(true));

  service.reply("POST", "/api/phone/resetBatchBody", Reply::envelope(200, nullptr));
  auto* reset = open<DeviceResetConfirmationDialog>("deviceResetConfirmationDialog", baidu);
  test_support::runTask(reset->confirm());
  // A single reset goes through the batch address with a list of one id. No root choice was made,
  // so the field is sent as null.
  EXPECT_EQ(bodyOf("/api/phone/resetBatchBody"),
            Json::parse(R"({"productIds":["5"],"root":null})"));
  EXPECT_EQ(outcome->result, QVariant(true));
  // A reset is not passed to the runner, unlike a restart, even for the same supplier.
  EXPECT_TRUE(runnerCalls().isEmpty());
  EXPECT_EQ(messages.drain(1).value(0), "toast ✗ 忙");
}

// Rows are addressed by position, not by id: row 0 is id "1" with models h1 and h2, row 1 has the
// single model x1 and row 2 has none. The absent names of h2 and of the second brand, and the
// absent model list of the third, check that missing fields are tolerated.
DeviceBrandResponse brandList() {
  return DeviceBrandResponse::fromJson(Json::parse(R"({"code":200,"msg":"ok","data":[
      {"id":"1","brandName":"华为","mobileBrandList":[{"paasBrandId":"h1","brandName":"P60"},
                                                    {"paasBrandId":"h2"}]},
      {"id":"2","mobileBrandList":[{"paasBrandId":"x1","brandName":"X"}]},
      {"id":"3","brandName":"空"}]})"));
}

TEST_F(SingleDialogs, CustomChangeExpandsOneBrandAtATimeAndClearsTheChoiceWhenItCloses) {
  // Reads the choice from the manager's state and not from the dialog, since it lives there and
  // would otherwise outlast the dialog. "none" means no choice, "?" a choice without a model id.
  const auto chosen = [this] {
    const auto& info = manager().state().selectedBrandInfo;
    return info ? info->paasBrandId.value_or("?") : QString("none");
  };
  auto* dialog = open<DeviceBatchCustomConfirmationDialog>(
      "deviceBatchCustomConfirmationDialog", DeviceBatchCustomArgs{brandList(), {"p9"}});
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());
  // Expanding a brand also chooses its first model, so h1 is set before any model has been tapped.
  tap(child(dialog, "arrow0"));
  EXPECT_EQ(chosen(), "h1");
  tap(child(dialog, "model1"));
  EXPECT_EQ(chosen(), "h2");
  EXPECT_EQ(dialog->modelIndex(), 1);
  // Expanding row 1 closes row 0 and replaces its choice: h2 gives way to x1, the first model of
  // the new row.
  dialog->toggleBrand(1);
  EXPECT_EQ(dialog->expandedIndex(), 1);
  EXPECT_EQ(chosen(), "x1");
  EXPECT_TRUE(button(dialog, "confirm")->isEnabled());
  // Toggling the row that is already open closes it, which clears the choice and disables the
  // button again.
  dialog->toggleBrand(1);
  EXPECT_EQ(chosen(), "none");
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());
  dialog->toggleBrand(2);  // a brand without models chooses nothing
  EXPECT_EQ(chosen(), "none");

  dialog->toggleBrand(0);
  service.reply("GET", "/api/userProduct/cloud/lumo/randomMobile",
                Reply::envelope(500, nullptr, "机型不可用"));
  test_support::runTask(dialog->confirm());
  EXPECT_EQ(chosen(), "h1");  // kept after a failure
  service.reply("GET", "/api/userProduct/cloud/lumo/randomMobile", Reply::envelope(200, nullptr));
  test_support::runTask(dialog->confirm());

  // Index 1 is the second request; index 0 is the one that failed. It carries the pod id given as
  // the dialog's argument and the model kept from before the failure.
  EXPECT_EQ(requestsTo("/api/userProduct/cloud/lumo/randomMobile").value(1),
            "GET /api/userProduct/cloud/lumo/randomMobile?podIds=p9&brandId=h1");
  EXPECT_EQ(chosen(), "none");
  EXPECT_TRUE(outcome->closed);
  EXPECT_EQ(messages.drain(2), (QStringList{"toast ✗ 机型不可用", "toast ✓ 请求操作成功"}));

  // The close button has to clear the choice as well, or the next dialog would start with a model
  // the user had abandoned.
  auto* again = open<DeviceBatchCustomConfirmationDialog>(
      "deviceBatchCustomConfirmationDialog", DeviceBatchCustomArgs{brandList(), {"p9"}});
  again->toggleBrand(0);
  tap(again->findChild<VarnoCloseButton*>());
  EXPECT_EQ(chosen(), "none");
}

TEST_F(SingleDialogs, ManualSettingSendsTheVendorModeAndLength) {
  Device own = phone("1");
  store({own});
  placeQuietly({own});
  // The phone ids in the request come from the manager's selection, not from the dialog's
  // argument, which holds just the vendors. Selecting phone 1 gives the "upIds":["1"] of the
  // bodies below.
  test_support::runTask(manager().selectDevices({own}, true));
  runnerCalls();
  const std::string path = "/api/userProduct/bd/replaceMobile";
  service.reply("POST", path, Reply::envelope(200, nullptr));

  // One round of the loop: the vendors handed to the dialog, what the user does in it, and the
  // body that confirming must send.
  struct Case {
    Json vendors;
    std::function<void(DeviceBatchManuallyConfirmationDialog*)> act;
    const char* body;
  };
  // With no vendors and no input the body shows the defaults: mbId 0, an empty model, setUpType 0,
  // modelType 1 and modelLength 1. In the second case the vendor ids are not numbers, so mbId
  // stays 0 and just the typed model differs.
  const std::vector<Case> cases{
      {Json::array(), [](DeviceBatchManuallyConfirmationDialog*) {},
       R"({"mbId":0,"upIds":["1"],"setUpType":0,"model":"","modelType":1,"modelLength":1})"},
      {Json::parse(R"([{"id":"x","brandName":"A"},{"id":"y","brandName":"B"}])"),
       [](DeviceBatchManuallyConfirmationDialog* dialog) {
         // Ids that are not numbers are all ticked together.
         EXPECT_TRUE(
             dialog->findChild<QWidget*>("vendor0")->findChild<VarnoCircleCheckbox*>()->value());
         EXPECT_TRUE(
             dialog->findChild<QWidget*>("vendor1")->findChild<VarnoCircleCheckbox*>()->value());
         type(dialog, "model", "M-1");
       },
       R"({"mbId":0,"upIds":["1"],"setUpType":0,"model":"M-1","modelType":1,"modelLength":1})"},
      {Json::parse(R"([{"id":"7","brandName":"A"},{"id":"9","brandName":"B"}])"),
       [](DeviceBatchManuallyConfirmationDialog* dialog) {
         // The numeric id of the tapped vendor becomes mbId 9. The next two taps turn setUpType
         // from 0 to 1 and modelType from 1 to 0, and the model typed before them is still sent.
         tap(child(dialog, "vendor1"));
         type(dialog, "model", "kept");
         tap(child(dialog, "random"));
         tap(child(dialog, "same"));
         // A length of 40 is cut to 32 in the field itself; an emptied field is sent as 1.
         type(dialog, "modelLength", "40");
         EXPECT_EQ(child<VarnoTextField>(dialog, "modelLength")->text(), "32");
         type(dialog, "modelLength", "");
       },
       R"({"mbId":9,"upIds":["1"],"setUpType":1,"model":"kept","modelType":0,"modelLength":1})"},
  };
  for (const Case& c : cases) {
    // bodyOf returns the first match, so without this the second case would be compared with the
    // first case's body.
    service.clearRequests();
    auto* dialog = open<DeviceBatchManuallyConfirmationDialog>(
        "deviceBatchManuallyConfirmationDialog", c.vendors);
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    c.act(dialog);
    test_support::runTask(dialog->confirm());
    EXPECT_EQ(bodyOf(path), Json::parse(c.body));
    EXPECT_EQ(outcome->result, QVariant(true));
  }
}

TEST_F(SingleDialogs, DeviceCountTicksTheFirstPhonesAndRefusesZero) {
  login("13800000001");
  std::vector<Device> phones{phone("1"), phone("2"), phone("3")};
  store(phones);
  placeQuietly(phones);
  auto* dialog = open<DeviceNumberInput>("deviceNumberInputDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());
  // A number above the maximum is replaced in the field by 10000, with a warning notice, even
  // though just three phones exist.
  type(dialog, "count", "20000");
  EXPECT_EQ(child<VarnoTextField>(dialog, "count")->text(), "10000");
  type(dialog, "count", "");
  // The button is disabled until the field has been edited, but an emptied field leaves it
  // enabled. The refusal comes from confirm, which shows a toast and keeps the dialog open.
  EXPECT_TRUE(button(dialog, "confirm")->isEnabled());
  test_support::runTask(dialog->confirm());
  EXPECT_TRUE(isOpen("deviceNumberInputDialog"));
  type(dialog, "count", "2");
  test_support::runTask(dialog->confirm());

  // A count of 2 out of three phones ticks two, and the dialog then closes with true.
  EXPECT_EQ(manager().state().selectedDeviceIds.size(), 2);
  EXPECT_EQ(outcome->result, QVariant(true));
  const QStringList shown = messages.drain(2);
  // The warning and the refusal are looked up by content, so the test does not depend on which of
  // them was shown first.
  EXPECT_TRUE(shown.contains("notice warning 最大值超限，将替换为最大值(10000)"));
  EXPECT_TRUE(shown.contains("toast ✗ 请输入要选中的数量"));
}

TEST_F(SingleDialogs, SuccessNoticeShowsTheMessageAndClosesTrueFromItsButtonFalseFromClose) {
  auto* dialog = open<SuccessConfirmationDialog>("successConfirmationDialog", QString("设置成功"));
  EXPECT_EQ(child<QLabel>(dialog, "message")->text(), "设置成功");
  button(dialog, "confirm")->click();
  ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));
  EXPECT_EQ(outcome->result, QVariant(true));

  dialog = open<SuccessConfirmationDialog>("successConfirmationDialog", QString("设置成功"));
  // Closing by the corner button gives an explicit false and not an empty value, so a caller can
  // tell the two ways out apart.
  tap(dialog->findChild<VarnoCloseButton*>());
  ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));
  EXPECT_EQ(outcome->result, QVariant(false));
}

}  // namespace
}  // namespace device_operation_test
