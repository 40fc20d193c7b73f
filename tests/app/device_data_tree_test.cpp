// The device data state (the control area's panel list, the sync that takes vanished phones
// out, the sorts and order flags) and the dialog tree's selection, over a real device database.
#include "commons/cloud_phone_state.h"
#include "device_state_fixture.h"
#include "provider/device_item_status.h"

namespace device_state_test {
namespace {

using DeviceData = DeviceStates;
using DeviceTree = DeviceStates;

// The ids keep the panel's own order, so comparisons with this list check the order too. Every
// placed phone must have an id here, since the optional is read without a check.
QStringList panelIds(const DeviceDataState& state) {
  QStringList ids;
  for (const Device& device : state.selectedDevices) ids << *device.id;
  return ids;
}

TEST_F(DeviceData, PlacingSkipsFrozenAndPlacedPhonesAndTakingOutUnplacedDoesNothing) {
  Device frozen = phone("9");
  frozen.freezeStatus = 1;
  store({phone("1"), frozen});
  // Phone 9 is frozen and phone 1 is already on the panel, so selecting both leaves nothing to
  // place. The request count of 0 shows that they are dropped before any connection data is asked
  // for.
  placeQuietly({phone("1")});
  test_support::runTask(data().selectDevices({frozen, phone("1")}, true));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(panelIds(data().state()), QStringList({"1"}));

  test_support::runTask(data().selectDevices({phone("5")}, false));
  EXPECT_EQ(panelIds(data().state()), QStringList({"1"}));
  EXPECT_TRUE(runnerCalls().isEmpty());

  // A count of 0 does not mean an empty answer: the one placed phone comes back, and the stored
  // but unplaced phone 9 does not.
  const auto all = test_support::runTask(data().state().getOrderedDevices({.count = 0}));
  EXPECT_EQ(all.size(), 1u);
}

// Phone 1 goes although it comes back as own, while phone 2 turns from own to lent and stays. A
// changed authType alone is therefore not the rule; the direction of the change matters.
TEST_F(DeviceData, SyncTakesOutPhonesWhoseRightsChangedAndKeepsTheOthers) {
  Device lentOut = phone("1");
  lentOut.authType = 1;
  Device own = phone("2");
  Device operate = phone("3");
  Device gone = phone("4");
  store({lentOut, own, operate, gone});
  placeQuietly({lentOut, own, operate, gone});
  // The server's lists: 1 comes back as own, 2 as lent to this account, 3 view only, 4 missing.
  Device back1 = lentOut, back2 = own, back3 = operate;
  back1.authType = 0;
  back2.authType = 2;
  back3.isAuthorizedOperate = 0;
  answerSync({back1, back2, back3});

  test_support::runTask(data().syncDevicesData());
  EXPECT_EQ(panelIds(data().state()), QStringList({"2"}));
  EXPECT_EQ(*data().state().selectedDevices[0].authType, 2);
  EXPECT_EQ(dialogs.calls.first(), "loading 同步云机数据...");
  EXPECT_EQ(dialogs.calls.last(), "close");
  // The call must have arrived before the list is read, and the test stops here if it has not. One
  // EndPreview carries all three ids joined with commas, rather than one call for each phone.
  ASSERT_TRUE(runnerReceived(seenCalls + 1));
  EXPECT_EQ(runnerCalls(1), QStringList({"EndPreview 1,3,4"}));
  EXPECT_FALSE(manager().state().entry("1").has_value());
  EXPECT_TRUE(manager().state().entry("2").has_value());
}

// A sync that finds placed phones under new names (a rename) tells the runner's session of each
// phone that has one, with the record its preview was started with and the new name, so that the
// session takes the name without connecting again. A phone without connection data has no
// session; an unchanged phone needs no word.
TEST_F(DeviceData, ASyncThatFindsPlacedPhonesRenamedRenamesTheirRunningSessions) {
  store({phone("1"), phone("2"), phone("3")});
  // The token answer covers phones 1 and 2 only, so phone 3 is placed without connection data.
  // That gives three cases: 1 has a session and is renamed, 2 has one and keeps its name, 3 is
  // renamed without one.
  service.reply("POST", kBatchToken,
                Reply::envelope(200, Json::array({tokenItem("1", "p1"), tokenItem("2", "p2")})));
  test_support::runTask(data().selectDevices({phone("1"), phone("2"), phone("3")}, true));
  ASSERT_TRUE(runnerSent("StartPreview"));
  // Reading the calls here uses up those made by the placing, so the check after the sync sees
  // only what the sync sent.
  runnerCalls();
  Device renamed1 = phone("1"), renamed3 = phone("3");
  renamed1.name = "新名1";
  renamed3.name = "新名3";
  answerSync({renamed1, phone("2"), renamed3});

  // runner.calls also holds the earlier calls, so its size now is the index of the first call that
  // the sync will cause.
  const std::size_t before = runner.calls.size();
  test_support::runTask(data().syncDevicesData());
  ASSERT_TRUE(runnerSent("UpdatePodInfo"));
  EXPECT_EQ(runnerCalls(), QStringList({"UpdatePodInfo "}));
  const EncodableValue& record = runner.calls[before].arguments;
  const QStringList fields = {"id",           "podId",      "name",        "code",
                              "controllable", "connectUrl", "connectPort", "connectToken"};
  QStringList values;
  for (const QString& field : fields) values << valueOf(record, field.toStdString());
  // podId is still the p1 from the token answer given at placing, while the name is already the
  // one from the sync.
  EXPECT_EQ(values, QStringList({"1", "p1", "新名1", "code1", "true", "host.example", "", "tok"}));
  QStringList names;
  for (const Device& device : data().state().selectedDevices) names << *device.name;
  EXPECT_EQ(names, QStringList({"新名1", "phone2", "新名3"}));
}

// Each case's list puts the sound phone 5 in front of a bad record. Phone 5 must not turn up in
// the tables afterwards: the list is stored whole or not at all.
TEST_F(DeviceData, AListThatCannotBeStoredFailsTheSyncForTheUserAndKeepsEveryRow) {
  struct Case {
    const char* name;
    Json device;
    const char* reason;  // a part of the shown reason
  };
  // The text 007 could be read as the number 7, but 7 is not written that way, so it is refused.
  // In the second case the id is fine and accessType arrives as text.
  const std::vector<Case> cases{
      {"id not a canonical integer", Json{{"id", "007"}, {"supplierCode", "lumoyun"}}, "007"},
      {"field of another type", Json{{"id", "8"}, {"accessType", "1"}}, "accessType"},
  };
  store({phone("1"), phone("2")});
  service.reply("GET", "/api/mobileGroup/list",
                Reply::envelope(200, Json::array({{{"id", "1"}, {"supplierCode", "lumoyun"}}})));
  for (const Case& c : cases) {
    bridge_test::ShownMessages shown;
    service.reply("GET", "/api/userProduct/rewShiftList",
                  Reply::envelope(200, Json::array({phone("5").toJson(), c.device})));
    test_support::runTask(data().syncDevicesData());
    const QStringList messages = shown.drain(1);
    ASSERT_EQ(messages.size(), 1) << c.name << ": " << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("toast ✗ 云机数据同步失败: "))) << c.name;
    EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
    const auto all = test_support::runTask(data().state().getDevicesInGroup("all"));
    QStringList ids;
    for (const Device& device : all) ids << *device.id;
    ids.sort();
    EXPECT_EQ(ids, QStringList({"1", "2"})) << c.name;
  }
}

TEST_F(DeviceData, SortsAndOrderFlagsPublishOnlyChanges) {
  int published = 0;
  auto subscription = data().listen([&](const DeviceDataState&) { ++published; });
  // Each tab has its own sort: a field given with 1 lands in groupSortField, one given with 0 in
  // sortField. The three calls go to tab 1, to 0 and back to 1, which makes three publishes, and
  // the calls without a field leave grpName in place.
  data().sortDeviceList(1, QString("grpName"), QString("ASC"));
  data().sortDeviceList(0);
  EXPECT_EQ(data().state().deviceTabIndex, 0);
  data().sortDeviceList(1);
  EXPECT_EQ(data().state().groupSortField, "grpName");
  EXPECT_EQ(published, 3);
  data().sortDeviceList(0, QString("name"), QString("ASC"));
  data().sortDeviceList(0, QString("name"), QString("ASC"));
  EXPECT_EQ(published, 4);  // the tab with its sort, once
  EXPECT_EQ(data().state().sortField, "name");

  // Both flags are false already, so nothing is published. The call with one argument sets the
  // device flag and leaves the group flag as it was.
  data().setReordered(false, false);
  EXPECT_EQ(published, 4);
  data().setReordered(true);
  EXPECT_TRUE(data().state().deviceReordered);
  EXPECT_FALSE(data().state().groupReordered);
  data().init();
  EXPECT_FALSE(data().state().deviceReordered);
  EXPECT_EQ(data().state().sortField, "");
  EXPECT_EQ(data().state().deviceTabIndex, 0);
}

TEST_F(DeviceTree, KindResetsTheSelectionAndTicksFollowTheKindsRules) {
  Device frozen = phone("3");
  frozen.freezeStatus = 1;
  Device shortLeft = phone("4");
  // The server's time is 2025-01-01 00:00:00, so this end leaves 23 hours 59 minutes, just short
  // of the 24 hours a transfer needs.
  shortLeft.endTime = "2025-01-01 23:59:00";
  Device otherCategory = phone("5");
  otherCategory.categoryId = "B";
  Device first = phone("1");
  first.categoryId = "A";

  tree().setDeviceTreeType(DeviceTreeType::transfer);
  test_support::runTask(tree().selectDevices({first, phone("2"), frozen, shortLeft}, true));
  EXPECT_EQ(tree().state().selectedDeviceIds(), QSet<QString>({"1", "2"}));
  // Setting the kind that is already set keeps the ticks. With true as second argument, as further
  // down, the ticks and the keyword are dropped even though the kind stays the same.
  tree().setDeviceTreeType(DeviceTreeType::transfer);
  EXPECT_EQ(tree().state().selectedDevices.size(), 2u);
  test_support::runTask(tree().filterDevices("abc"));
  tree().setDeviceTreeType(DeviceTreeType::transfer, true);
  EXPECT_TRUE(tree().state().selectedDevices.empty());
  EXPECT_EQ(tree().state().searchKeyword, "");
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::transfer);

  tree().setDeviceTreeType(DeviceTreeType::renewal, true);
  // In renewal the first tick fixes the category: phone 1 is in A, so phone 5 in B is refused, and
  // the second phone 1 is a duplicate. Three devices go in and one is selected.
  test_support::runTask(tree().selectDevices({first, otherCategory, first}, true));
  ASSERT_EQ(tree().state().selectedDevices.size(), 1u);
  EXPECT_EQ(*tree().state().selectedDevices[0].id, "1");
  test_support::runTask(tree().selectDevices({first}, false));
  EXPECT_TRUE(tree().state().selectedDevices.empty());
}

TEST_F(DeviceTree, QueriesReadTheTablesWithTheTreesKeyword) {
  store({phone("1"), phone("2"), phone("12")});
  // The keyword matches part of a name: phone1 finds phone1 and phone12 but not phone2. The group
  // count below still covers all three stored phones.
  test_support::runTask(tree().filterDevices("phone1"));
  const auto found = test_support::runTask(tree().state().getDevicesInGroup());
  QStringList ids;
  for (const Device& device : found) ids << *device.id;
  ids.sort();
  EXPECT_EQ(ids, QStringList({"1", "12"}));
  std::vector<DeviceGroupInfo> groups;
  // The groups arrive through the listener and not as a return value, so the test waits until a
  // list with entries has been delivered.
  auto subscription = tree().state().deviceGroupsInfo(QString()).listen(
      [&](const std::vector<DeviceGroupInfo>& delivered) { groups = delivered; });
  ASSERT_TRUE(bridge_test::eventually([&] { return !groups.empty(); }));
  EXPECT_EQ(groups[0].dvsCount, 3);
}

// The current time is a field of the device itself, so the time left and the time since the move
// do not depend on the machine's clock. Without a shiftTime the field keeps what phone() gave it.
Device ownWith(const char* now, const char* endTime, std::optional<const char*> shiftTime,
               qint64 isMacro = 0) {
  Device device = phone("1");
  device.now = now;
  device.endTime = endTime;
  if (shiftTime) device.shiftTime = *shiftTime;
  device.isMacro = isMacro;
  return device;
}

TEST(DeviceItemStatus, BadgesAndTickabilityPerTreeKind) {
  // Frozen and view only at once, so that the label shows which rule wins.
  Device frozenLent = phone("1");
  frozenLent.freezeStatus = 1;
  frozenLent.authType = 2;
  frozenLent.isAuthorizedOperate = 0;
  Device viewOnly = phone("2");
  viewOnly.authType = 2;
  viewOnly.isAuthorizedOperate = 0;
  Device lentOut = phone("3");
  lentOut.authType = 1;
  const char* now = "2025-01-10 12:00:00";
  struct Case {
    const char* name;
    Device device;
    DeviceTreeType kind;
    bool checkable;
    const char* label;  // "" for none
  };
  // The rows sit at the edges of the rules. An end at 11:59 the next day is 23 hours 59 minutes
  // away and blocks authorize but not renewal. A move at 12:30 the day before is 23 hours 30
  // minutes old and blocks a transfer, while one at 12:00 is exactly 24 hours old and does not. A
  // missing end time counts as less than 24 hours.
  const std::vector<Case> cases = {
      {"frozen wins over lent", frozenLent, DeviceTreeType::unset, false, "已冻结"},
      {"view only on the page", viewOnly, DeviceTreeType::unset, true, "可查看"},
      {"view only in renewal", viewOnly, DeviceTreeType::renewal, true, "可查看"},
      {"view only in exchange", viewOnly, DeviceTreeType::exchange, true, "可查看"},
      {"view only in schedule", viewOnly, DeviceTreeType::schedule, false, "可查看"},
      {"lent out in authorize", lentOut, DeviceTreeType::authorize, false, "已授权"},
      {"lent out in netdisk", lentOut, DeviceTreeType::netdisk, true, "已授权"},
      {"23h59 left, authorize", ownWith(now, "2025-01-11 11:59:00", std::nullopt),
       DeviceTreeType::authorize, false, "少于24小时"},
      {"23h59 left, renewal", ownWith(now, "2025-01-11 11:59:00", std::nullopt),
       DeviceTreeType::renewal, true, ""},
      {"moved 23h30 ago, transfer", ownWith(now, "2025-03-01 00:00:00", "2025-01-09 12:30:00"),
       DeviceTreeType::transfer, false, "已转移一次"},
      {"moved 23h30 ago, authorize", ownWith(now, "2025-03-01 00:00:00", "2025-01-09 12:30:00"),
       DeviceTreeType::authorize, true, ""},
      {"moved 24h ago, transfer", ownWith(now, "2025-03-01 00:00:00", "2025-01-09 12:00:00"),
       DeviceTreeType::transfer, true, ""},
      {"macro, moved 2 days ago", ownWith(now, "2025-03-01 00:00:00", "2025-01-08 12:00:00", 1),
       DeviceTreeType::transfer, false, "定时任务"},
      {"no end time, authorize", ownWith(now, "", std::nullopt), DeviceTreeType::authorize, false,
       "少于24小时"},
  };
  for (const Case& c : cases) {
    const auto attribute = device_item_status::getDeviceItemCheckableAttribute(c.device, c.kind);
    EXPECT_EQ(attribute.checkable, c.checkable) << c.name;
    // A missing label is compared as an empty text, so the rows without a badge fail if one turns
    // up.
    EXPECT_EQ(attribute.label.value_or(""), QString(c.label)) << c.name;
  }
  EXPECT_EQ(device_item_status::getDeviceItemCheckableAttribute(frozenLent).icon,
            QString("assets/svg/icon_device_frozen.svg"));
}

TEST(CloudPhoneStates, CodesMapToTheirValuesAndUnknownOnesToIdle) {
  // A code without a state of its own, such as 7, and no code at all both fall back to idle
  // instead of failing.
  EXPECT_EQ(CloudPhoneState::fromCode(7), CloudPhoneState::idle);
  EXPECT_EQ(CloudPhoneState::fromCode(std::nullopt), CloudPhoneState::idle);
  EXPECT_EQ(CloudPhoneState::fromCode(-4).text(), "失败");
  EXPECT_EQ(CloudPhoneState::fromCode(-4).color(), QColor(0xF4, 0x43, 0x36));
  EXPECT_LT(CloudPhoneState::expired, CloudPhoneState::streaming);
  EXPECT_EQ(CloudPhoneState::success.toString(), "CloudPhoneState(2, \"正常\")");
}

}  // namespace
}  // namespace device_state_test
