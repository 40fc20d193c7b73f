// The batch operation dialogs on the ticked phones: which phones each sends, in which order,
// what follows a success (connection states, the runner's "RestartPhone", the device sync), and
// what a refusal, a missing phone or a transport failure shows.
#include <nlohmann/json.hpp>

#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_dialog_box.h"
#include "device_operation_dialogs_fixture.h"
#include "screen/device/operation/device_batch_app_control_confirmation_dialog.h"
#include "screen/device/operation/device_batch_confirmation_dialogs.h"
#include "screen/device/operation/device_batch_random_confirmation_dialog.h"
#include "screen/device/operation/device_batch_rename_confirmation_dialog.h"

#include <QComboBox>
#include <QPointer>

namespace device_operation_test {
namespace {

using nlohmann::ordered_json;

constexpr char kRestart[] = "/api/phone/restartBatchBody";
constexpr char kReset[] = "/api/phone/resetBatchBody";
constexpr char kBrands[] = "/api/mobileBrand/lumo/list";
constexpr char kRandom[] = "/api/userProduct/cloud/lumo/randomMobile";
constexpr char kRename[] = "/api/userProduct/update/name";
constexpr char kExec[] = "/api/userProduct/exec";

// Differs from the lent phone with control rights in isAuthorizedOperate alone, 0 instead of 1, so
// a test that leaves it out shows that this flag decides.
Device viewOnly(const QString& id) {
  Device device = phone(id);
  device.authType = 2;
  device.isAuthorizedOperate = 0;
  return device;
}

// The shown order, 4 to 1, is the reverse of the placing order, 1 to 4, so the ids in a request
// tell which of the two a dialog followed.
class BatchDialogs : public OperationDialogsTest {
 protected:
  // Phones 1 and 3 are the user's own, 2 is lent with view rights only, 4 is lent with control
  // rights; all four are in the control area and shown in the order 4, 3, 2, 1.
  void SetUp() override {
    // The base fixture goes first, as the store, the control area and the list used below belong
    // to it.
    OperationDialogsTest::SetUp();
    Device lentOperable = phone("4");
    lentOperable.authType = 2;
    lentOperable.isAuthorizedOperate = 1;
    all = {phone("1"), viewOnly("2"), phone("3"), lentOperable};
    store(all);
    placeQuietly(all);
    data().sortDeviceList(0, QStringLiteral("name"), QStringLiteral("DESC"));
  }

  // Ticks in the order of the given ids, not of the stored phones. An id that is not among the
  // four is passed over silently.
  void tick(const QStringList& ids) {
    std::vector<Device> chosen;
    for (const QString& id : ids) {
      for (const Device& device : all) {
        if (device.id == id) chosen.push_back(device);
      }
    }
    test_support::runTask(manager().selectDevices(chosen, true));
    // Takes off what the ticking itself told the runner, so that a test's own runnerCalls sees the
    // calls of the dialog alone.
    runnerCalls();
  }

  // Gives the body of the first request to the path, so after a second request clear the recorded
  // ones first. Without a request it gives a JSON null, which makes a comparison fail instead of
  // throwing.
  Json bodyOf(const std::string& path) {
    for (const auto& request : service.requests()) {
      if (request.path == path) return ordered_json::parse(request.body);
    }
    return nullptr;
  }

  std::vector<Device> all;
};

TEST_F(BatchDialogs, RestartSendsOperableTickedPhonesInListOrderThenMarksThemAndTellsTheRunner) {
  tick({"1", "2", "3", "4"});
  // Phone 2 gets a state that a restart does not set. If it still reads 7 afterwards, the restart
  // left the view-only phone alone although it was ticked.
  manager().modifyDeviceToken("2", Json{{"state", 7}});
  service.reply("POST", kRestart, Reply::envelope(200, nullptr));
  auto* dialog = open<DeviceBatchRestartConfirmationDialog>("deviceBatchRestartConfirmationDialog");
  ASSERT_NE(dialog, nullptr);

  test_support::runTask(dialog->confirm());

  // Phone 2 drops out for its view rights, and the rest go in the shown order, 4, 3, 1, although
  // they were ticked as 1, 3, 4.
  EXPECT_EQ(bodyOf(kRestart), Json::parse(R"({"productIds":["4","3","1"],"root":null})"));
  EXPECT_EQ(runnerCalls(1), QStringList{"RestartPhone 4,3,1"});
  // The restarted phones are marked with state 1.
  for (const char* id : {"1", "3", "4"}) EXPECT_EQ((*manager().state().entry(id))["state"], 1);
  EXPECT_EQ((*manager().state().entry("2"))["state"], 7);
  EXPECT_TRUE(outcome->closed);
  EXPECT_EQ(outcome->result, QVariant(true));
  EXPECT_EQ(dialogs.calls, (QStringList{"loading 正在发送操作指令...", "close"}));
}

TEST_F(BatchDialogs, ARefusedRestartShowsTheServersMessageKeepsTheDialogAndChangesNothing) {
  tick({"1"});
  // A copy, not a reference, so that comparing it later would show any change to the entry.
  const Json before = *manager().state().entry("1");
  service.reply("POST", kRestart, Reply::envelope(500, nullptr, "云机忙"));
  auto* dialog = open<DeviceBatchRestartConfirmationDialog>("deviceBatchRestartConfirmationDialog");

  test_support::runTask(dialog->confirm());

  EXPECT_EQ(messages.drain(1), QStringList{"toast ✗ 云机忙"});
  EXPECT_TRUE(runnerCalls().isEmpty());
  EXPECT_EQ(*manager().state().entry("1"), before);
  EXPECT_TRUE(isOpen("deviceBatchRestartConfirmationDialog"));
  EXPECT_FALSE(outcome->closed);
  // The overlay must be closed after a refusal too, or it would stay over the dialog that is kept
  // open for another try.
  EXPECT_EQ(dialogs.calls, (QStringList{"loading 正在发送操作指令...", "close"}));
}

// The confirm reads the ticked phones before its loading overlay covers the dialog: a second
// press meanwhile does nothing, and a dialog closed meanwhile sends nothing and is not touched.
TEST_F(BatchDialogs, RestartSendsOnceForADoubleClickAndNothingAfterTheDialogClosed) {
  tick({"1"});
  service.reply("POST", kRestart, Reply::envelope(200, nullptr));
  auto* dialog = open<DeviceBatchRestartConfirmationDialog>("deviceBatchRestartConfirmationDialog");
  ASSERT_NE(dialog, nullptr);
  // A QCoro task starts running when it is called. The second confirm therefore begins while the
  // first is still waiting for its read, as on a quick double click, and both are then run to
  // their ends.
  auto first = dialog->confirm();
  auto second = dialog->confirm();
  test_support::runTask(std::move(first));
  test_support::runTask(std::move(second));
  EXPECT_EQ(requestsTo(kRestart).size(), 1);
  EXPECT_EQ(dialogs.calls, (QStringList{"loading 正在发送操作指令...", "close"}));

  // The request of the first half must not count in the check at the end.
  service.clearRequests();
  // The QPointer turns null when the dialog is deleted, so it can be held across the deletion
  // below.
  QPointer<DeviceBatchRestartConfirmationDialog> closing =
      open<DeviceBatchRestartConfirmationDialog>("deviceBatchRestartConfirmationDialog");
  ASSERT_FALSE(closing.isNull());
  auto confirming = closing->confirm();
  closing->dismiss();     // the close icon
  delete closing.data();  // and the end of its fade, before the read has come back
  // The coroutine resumes after its dialog is gone. It has to notice that before it uses a member
  // or sends anything.
  test_support::runTask(std::move(confirming));
  EXPECT_TRUE(requestsTo(kRestart).isEmpty());
}

TEST_F(BatchDialogs, OnlyViewOnlyPhonesTickedSendNothing) {
  tick({"2"});
  auto* restart =
      open<DeviceBatchRestartConfirmationDialog>("deviceBatchRestartConfirmationDialog");
  test_support::runTask(restart->confirm());
  auto* reset = open<DeviceBatchResetConfirmationDialog>("deviceBatchResetConfirmationDialog");
  test_support::runTask(reset->confirm());

  // Each of the two dialogs refuses with its own message, so two are expected.
  EXPECT_EQ(messages.drain(2),
            (QStringList{"toast ✗ 请选择需允许操作的云机", "toast ✗ 请选择需允许操作的云机"}));
  // No request of any kind was sent, and no overlay was shown: the check for phones that may be
  // operated comes before both.
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(BatchDialogs, ResetSendsTheTickedOperableRowsOfTheControlAreaInPlacingOrderOnly) {
  // Phone 1 is in the control area but not ticked; phone 2 is ticked but view-only.
  tick({"4", "3", "2"});
  service.reply("POST", kReset, Reply::envelope(200, nullptr));
  auto* dialog = open<DeviceBatchResetConfirmationDialog>("deviceBatchResetConfirmationDialog");

  // Pressed like a user would, so there is no task to run to its end and the test has to wait for
  // the outcome.
  button(dialog, "confirm")->click();
  ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));

  // Ticked as 4, 3, 2, but sent as 3, 4, the placing order. The restart goes by the shown order
  // instead, so the two dialogs must not be made to share one list without care.
  EXPECT_EQ(bodyOf(kReset), Json::parse(R"({"productIds":["3","4"],"root":null})"));
  EXPECT_EQ(outcome->result, QVariant(true));
  // Unlike a restart, a reset tells the runner nothing.
  EXPECT_TRUE(runnerCalls().isEmpty());
}

TEST_F(BatchDialogs, ATransportFailureShowsItsOwnTextAndKeepsTheDialog) {
  tick({"1"});
  // Here the HTTP status itself is the failure and the body is an empty object, so there is no
  // server message to show, unlike a refusal in an envelope.
  service.reply("POST", kReset, Reply::json(Json::object(), 502));
  auto* dialog = open<DeviceBatchResetConfirmationDialog>("deviceBatchResetConfirmationDialog");

  test_support::runTask(dialog->confirm());

  const QStringList shown = messages.drain(1);
  ASSERT_EQ(shown.size(), 1);
  // The exact wording is left open. What counts is that some error text appears and that it is not
  // the general internal-error one.
  EXPECT_TRUE(shown[0].startsWith("toast ✗ ")) << shown[0].toStdString();
  EXPECT_FALSE(shown[0].contains("内部错误"));
  EXPECT_TRUE(isOpen("deviceBatchResetConfirmationDialog"));
  EXPECT_EQ(dialogs.calls, (QStringList{"loading 正在发送操作指令...", "close"}));
}

TEST_F(BatchDialogs, TheHintStoresDontRemindOnlyWhenTickedAndConfirmed) {
  struct Case {
    bool tick;
    bool confirm;
    QVariant result;
    bool stored;
  };
  // The case that stores comes last, because the record lives on from one round to the next. An
  // earlier stored value would make the two cases that expect false fail.
  for (const Case& c : {Case{true, false, false, false}, Case{false, true, true, false},
                        Case{true, true, true, true}}) {
    auto* hint = open<DeviceBatchHintConfirmationDialog>("deviceBatchHintConfirmationDialog");
    ASSERT_NE(hint, nullptr);
    if (c.tick) tap(hint->checkbox());
    if (c.confirm) {
      button(hint, "confirm")->click();
    } else {
      tap(hint->findChild<VarnoCloseButton*>());
    }
    ASSERT_TRUE(bridge_test::eventually([&] { return outcome->closed; }));
    EXPECT_EQ(outcome->result, c.result);
    EXPECT_EQ(folder.record()->haveNoAccessDevice(), c.stored);
  }
}

TEST_F(BatchDialogs, RandomChangePicksABrandOfTheListForTheOperablePodIds) {
  tick({"1", "2", "3"});
  // Of the whole list b1 and b2 alone can be used: an empty id, an entry without an id and a group
  // without children must be passed over.
  service.reply("GET", kBrands,
                Reply::envelope(200, Json::parse(R"([{"children":[{"brandId":"b1"},{"brandId":""}]},
                                                     {"children":[{"brandId":"b2"},{}]},
                                                     {"name":"no children"}])")));
  service.reply("GET", kRandom, Reply::envelope(200, nullptr));
  QSet<QString> picked;
  // The brand is drawn anew at each confirm, so the loop runs until both have been seen. With an
  // even choice between two, 40 rounds giving the same one have a chance of 2 in 2^40, so a
  // failure points to the choice and not to bad luck.
  for (int round = 0; round < 40 && picked.size() < 2; ++round) {
    // Leaves exactly one request per round for the size check below.
    service.clearRequests();
    auto* dialog = open<DeviceBatchRandomConfirmationDialog>("deviceBatchRandomConfirmationDialog");
    test_support::runTask(dialog->confirm());
    ASSERT_EQ(outcome->result, QVariant(true));
    const QStringList sent = requestsTo(kRandom);
    ASSERT_EQ(sent.size(), 1);
    // The request carries pod ids, p1 and p3, without the view-only phone 2. The comma between
    // them may be percent-encoded or plain, and both forms are accepted.
    ASSERT_TRUE(sent[0].startsWith("GET /api/userProduct/cloud/lumo/randomMobile?podIds=p1%2Cp3&"
                                   "brandId=b") ||
                sent[0].startsWith("GET /api/userProduct/cloud/lumo/randomMobile?podIds=p1,p3&"
                                   "brandId=b"))
        << sent[0].toStdString();
    // The brand id is the last parameter and both ids are two characters long, so the end of the
    // request is the id that was picked.
    picked << sent[0].right(2);
  }
  EXPECT_EQ(picked, (QSet<QString>{"b1", "b2"}));
}

TEST_F(BatchDialogs, RandomChangeWithoutUsableBrandsSendsNoChange) {
  tick({"1"});
  // The list arrives and is not empty, but its one group has no children, so there is nothing to
  // choose from.
  service.reply("GET", kBrands, Reply::envelope(200, Json::parse(R"([{"name":"a"}])")));
  auto* dialog = open<DeviceBatchRandomConfirmationDialog>("deviceBatchRandomConfirmationDialog");

  test_support::runTask(dialog->confirm());

  EXPECT_EQ(messages.drain(1), QStringList{"toast ✗ 获取随机参数失败"});
  EXPECT_TRUE(requestsTo(kRandom).isEmpty());
  EXPECT_TRUE(isOpen("deviceBatchRandomConfirmationDialog"));
}

TEST_F(BatchDialogs, RenameFiltersThePrefixAndSendsEveryTickedPhoneThenSyncs) {
  // Phone 2 has view rights only and is still sent below, since renaming takes every ticked phone.
  tick({"3", "2"});
  service.reply("POST", kRename, Reply::envelope(200, nullptr));
  auto* dialog = open<DeviceBatchRenameConfirmationDialog>("deviceBatchRenameConfirmationDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());

  // The colon and the dot are dropped as they are typed, and the letters around them stay.
  type(dialog, "prefix", "a:b.c");
  EXPECT_EQ(child<VarnoTextField>(dialog, "prefix")->text(), "abc");
  EXPECT_TRUE(button(dialog, "confirm")->isEnabled());
  type(dialog, "prefix", "");
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());
  type(dialog, "prefix", "手机");
  // A digit count above 5 is brought down to 5, and the request below sends that corrected value.
  type(dialog, "digits", "6");
  EXPECT_EQ(child<VarnoTextField>(dialog, "digits")->text(), "5");

  test_support::runTask(dialog->confirm());

  EXPECT_EQ(
      bodyOf(kRename),
      Json::parse(R"({"upIds":["3","2"],"name":"手机","initialSize":1,"serialNumberDigit":5})"));
  // The device sync after the renaming.
  EXPECT_TRUE(dialogs.calls.contains("loading 同步云机数据..."))
      << dialogs.calls.join("|").toStdString();
  EXPECT_EQ(outcome->result, QVariant(true));
}

TEST_F(BatchDialogs, AppControlSendsTheChosenOperationAndReportsInItsOwnWords) {
  tick({"1", "2"});
  // The chosen operation lives outside the dialog: the dialog starts from this text and writes a
  // new choice back to it, so the value outlasts the dialog.
  auto operation = std::make_shared<QString>("停止");
  auto* dialog = open<DeviceBatchAppControlConfirmationDialog>(
      "deviceBatchAppControlConfirmationDialog", operation);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->operations()->currentText(), "停止");
  EXPECT_FALSE(button(dialog, "confirm")->isEnabled());

  // Typed and deleted again: enabled, but refused without a request.
  type(dialog, "package", "x");
  type(dialog, "package", "");
  // Once the field has been edited the button stays enabled, even when it is empty again. The
  // confirm therefore has to check for an empty package itself.
  EXPECT_TRUE(button(dialog, "confirm")->isEnabled());
  test_support::runTask(dialog->confirm());

  dialog->operations()->setCurrentText("启动");
  EXPECT_EQ(*operation, "启动");
  type(dialog, "package", "com.demo.app");
  // The blanks around the server's message are trimmed before it is joined to the dialog's own
  // words.
  service.reply("POST", kExec, Reply::envelope(403, nullptr, "  没有权限 "));
  test_support::runTask(dialog->confirm());
  // Without a server message the text stays bare, with no colon at its end.
  service.reply("POST", kExec, Reply::json(Json::object(), 502));
  test_support::runTask(dialog->confirm());
  service.reply("POST", kExec, Reply::envelope(200, nullptr));
  test_support::runTask(dialog->confirm());

  // Four confirms give four messages in this order: empty package, refusal, transport failure and
  // success.
  EXPECT_EQ(messages.drain(4),
            (QStringList{"toast ✗ 请输入需要应用管理的包名", "toast ✗ 操作失败：没有权限",
                         "toast ✗ 操作失败", "toast ✓ 操作成功"}));
  const QStringList sent = requestsTo(kExec);
  // Three requests for four confirms, as the one with the empty package was stopped before
  // sending.
  ASSERT_EQ(sent.size(), 3);
  // The chosen text 启动 goes out as the command start, and the view-only phone 2 is left out.
  EXPECT_EQ(
      sent[0],
      R"(POST /api/userProduct/exec {"upIds":["1"],"commandType":"start","pkg":"com.demo.app"})");
  EXPECT_EQ(outcome->result, QVariant(true));
}

}  // namespace
}  // namespace device_operation_test
