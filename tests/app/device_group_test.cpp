/*
 * Drives the dialogs that create, rename, remove and clear device groups, from the typed name to
 * the requests they send. Each test sets the service's or the runner's answers first, opens a
 * dialog on the shared container, and runs its _confirm to the end. The outcome is then read from
 * the recorded requests, the messages, the loading calls and whether the dialog is still open.
 * Messages are drained before a dialog is checked as closed.
 */
#include <QLabel>

#include "device_tools_fixture.h"
#include "screen/device/group/devices_clear_confirmation_dialog.h"
#include "screen/device/group/group_name_dialogs.h"
#include "screen/device/group/group_remove_confirmation_dialog.h"

namespace device_tools_test {
namespace {

const char kSave[] = "/api/mobileGroup/save";
const char kEdit[] = "/api/mobileGroup/edit";
const char kRemove[] = "/api/mobileGroup/remove/";

// Only the id and name vary. The sort is left unset, which is why the rename request carries a
// null sort.
DeviceGroupInfo group(const QString& id, const QString& name) {
  DeviceGroupInfo info;
  info.group.id = id;
  info.group.name = name;
  info.group.isDefault = 1;
  info.dvsCount = 2;
  return info;
}

using DeviceGroups = DeviceTools;

TEST_F(DeviceGroups, NamesOfOneToThirtyTwoCharactersEnableConfirm) {
  auto* dialog = open(new GroupCreateConfirmationDialog(providers.container),
                      GroupCreateConfirmationDialog::tag);
  EXPECT_TRUE(dialog->confirmButton()->options().disabled);  // nothing typed yet
  struct Case {
    QString name;
    // The limits are 1 and 32 characters: 33 fails and 32 passes. Three spaces pass, so the name
    // is not trimmed before it is counted. One dialog serves all the cases, so an error shown for
    // one must be gone again at the next valid name.
    bool valid;
  } cases[] = {
      {QString(33, QChar(u'组')), false},
      {QString(32, QChar(u'组')), true},
      {"   ", true},
      {"", false},
      {"a", true},
  };
  for (const Case& c : cases) {
    type(dialog, "name", c.name);
    EXPECT_EQ(dialog->isNameValid(), c.valid) << c.name.size();
    EXPECT_EQ(dialog->confirmButton()->options().disabled, !c.valid);
    EXPECT_EQ(child<VarnoTextField>(dialog, "name")->errorText(),
              c.valid ? std::nullopt : std::optional<QString>("名称必须为1-32个字符"));
  }
}

TEST_F(DeviceGroups, CreateSendsTheNameSyncsAndCloses) {
  serveDeviceLists({phone("1")});
  // The first save is refused: the dialog must stay open with the server's reason shown, and no
  // sync may start. The same dialog then confirms again with a good answer, so two saves are
  // counted further down.
  service.reply("POST", kSave, Reply::envelope(500, nullptr, "名称重复"));
  auto* dialog = open(new GroupCreateConfirmationDialog(providers.container),
                      GroupCreateConfirmationDialog::tag);
  type(dialog, "name", "新组");
  test_support::runTask(dialog->_confirm());
  EXPECT_EQ(messages.drain(1).last(), "toast ✗ 名称重复");
  EXPECT_TRUE(isOpen(GroupCreateConfirmationDialog::tag));
  EXPECT_TRUE(requestsTo("/api/mobileGroup/list").empty());

  service.reply("POST", kSave, Reply::envelope(200, nullptr));
  test_support::runTask(dialog->_confirm());
  const auto saved = requestsTo(kSave);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(Json::parse(saved[1].body), Json::parse(R"({"supplierCode":"lumoyun","name":"新组"})"));
  // The sync without details reads the groups alone.
  EXPECT_EQ(requestsTo("/api/mobileGroup/list").size(), 1u);
  EXPECT_TRUE(requestsTo("/api/userProduct/rewShiftList").empty());
  messages.drain();
  EXPECT_FALSE(isOpen(GroupCreateConfirmationDialog::tag));
  EXPECT_EQ(dialogs.calls.first(), "loading 正在新增分组...");
  EXPECT_EQ(dialogs.calls.last(), "close");
}

TEST_F(DeviceGroups, RenameStartsValidWithTheNameAndSendsItUnchanged) {
  serveDeviceLists({phone("1")});
  service.reply("POST", kEdit, Reply::envelope(200, nullptr));
  auto* dialog = open(new GroupRenameConfirmationDialog(providers.container, group("7", "旧名")),
                      GroupRenameConfirmationDialog::tag);
  EXPECT_EQ(child<VarnoTextField>(dialog, "name")->text(), "旧名");
  EXPECT_FALSE(dialog->confirmButton()->options().disabled);
  type(dialog, "name", "");
  EXPECT_TRUE(dialog->confirmButton()->options().disabled);
  EXPECT_EQ(child<VarnoTextField>(dialog, "name")->errorText(),
            std::optional<QString>("新名称必须为1-32个字符"));
  // The old name typed back in is valid and is still sent; the dialog does not skip the request
  // because nothing changed.
  type(dialog, "name", "旧名");
  test_support::runTask(dialog->_confirm());
  ASSERT_EQ(requestsTo(kEdit).size(), 1u);
  EXPECT_EQ(Json::parse(requestsTo(kEdit)[0].body),
            Json::parse(R"({"id":"7","name":"旧名","sort":null})"));
  const auto lists = requestsTo("/api/mobileGroup/list");
  ASSERT_EQ(lists.size(), 1u);
  // The sync after a rename asks for the one group that was renamed, not for the whole list.
  EXPECT_EQ(lists[0].query, "id=7");
  messages.drain();
  EXPECT_FALSE(isOpen(GroupRenameConfirmationDialog::tag));
}

TEST_F(DeviceGroups, RemoveNamesTheGroupAndRereadsEveryDevice) {
  // The table has phone 1 in group 7, while the server already lists it in group 1. The row can
  // only show group 1 at the end if the devices were read again after the removal.
  store({phone("1", "7")});
  Device moved = phone("1", "1");
  serveDeviceLists({moved});
  service.reply("POST", kRemove, Reply::envelope(200, nullptr));
  // The name holds angle brackets on purpose: the message must show them escaped, or the label
  // could take them for markup.
  auto* dialog = open(new GroupRemoveConfirmationDialog(providers.container, group("7", "<工作>")),
                      GroupRemoveConfirmationDialog::tag);
  EXPECT_TRUE(child<QLabel>(dialog, "message")->text().contains("&lt;工作&gt;"));
  test_support::runTask(dialog->_confirm());
  ASSERT_EQ(requestsTo(kRemove).size(), 1u);
  EXPECT_EQ(Json::parse(requestsTo(kRemove)[0].body), Json::parse(R"({"id":"7"})"));
  const auto devices = test_support::runTask(tree().state().getDevicesInGroup());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].groupId, std::optional<QString>("1"));
  messages.drain();
  EXPECT_FALSE(isOpen(GroupRemoveConfirmationDialog::tag));
}

TEST_F(DeviceGroups, ClearClosesFirstThenEndsEveryPreview) {
  store({phone("1"), phone("2")});
  placeQuietly({phone("1"), phone("2")});
  runnerCalls();
  // Stays empty if ClearPreviewers never arrives, so the check for false below proves both that
  // the call came and that the dialog was closed by then.
  std::optional<bool> openWhenCleared;
  runner.answer = [&](const engine::MethodCall& call, engine::MethodResult& result) {
    if (call.method_name() == "ClearPreviewers") {
      openWhenCleared = isOpen(DevicesClearConfirmationDialog::tag);
    }
    // This handler answers every method, not just the one it watches, so other runner calls made
    // on the way also get a result.
    result.Success(EncodableValue(call.method_name()));
  };
  auto* dialog = open(new DevicesClearConfirmationDialog(providers.container),
                      DevicesClearConfirmationDialog::tag);
  test_support::runTask(dialog->_confirm());
  EXPECT_EQ(openWhenCleared, std::optional<bool>(false));
  EXPECT_TRUE(data().state().selectedDevices.empty());
  EXPECT_TRUE(dialogs.calls.contains("loading 正在清理缓存数据..."));
}

}  // namespace
}  // namespace device_tools_test
