// The sync of the device tables from the service and the custom order sent back to it, against
// the loopback fake service: what is requested, what is replaced, what a failure leaves (the
// rows as they were, the failure notice), syncs that overlap, and the overlays and toasts of
// the order, read from a real overlay host.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "commons/global.h"
#include "commons/network/http/http.h"
#include "commons/network/model/json_reader.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "database/app_database.h"
#include "database/database_error.h"
#include "database/device_sync.h"
#include "database/device_sync_queue.h"
#include "database_test_support.h"
#include "fake_clock.h"
#include "fake_service.h"

namespace {

using namespace std::chrono_literals;
using fake_service::RecordedRequest;
using fake_service::Reply;
using storage_test::await;
using storage_test::settle;

const char* const kGroupsPath = "/api/mobileGroup/list";
const char* const kDevicesPath = "/api/userProduct/rewShiftList";
const QString kFailureNotice = QStringLiteral("获取云机数据失败");

// The id is a text, as the record demands. Every group gets the same supplierCode, which is what
// rows() prints after the "@" for this table.
Json groupJson(const char* id, const char* name) {
  return Json{{"createTime", "2025-01-01 00:00:00"},
              {"id", id},
              {"name", name},
              {"sort", 1},
              {"status", 1},
              {"supplierCode", "lumoyun"},
              {"isDefault", 0},
              {"userId", "9"}};
}

// freezeStatus and price are the same for every device, so the long-list test can count the rows
// in which both arrived intact.
Json deviceJson(const char* id, const char* name, const char* groupId) {
  return Json{{"id", id},
              {"name", name},
              {"groupId", groupId},
              {"supplierCode", "lumoyun"},
              {"endTime", "2026-01-01 00:00:00"},
              {"freezeStatus", 0},
              {"price", 39.9}};
}

// Keeps what the loading overlay was asked to do, in order.
class RecordingDialogs : public DialogService {
 public:
  // The builder is not run; only the tag is kept, so a test can compare the exact sequence of
  // calls.
  void show(Builder, const QString& tag, bool) override { calls.append("show " + tag); }
  void showLoading(const QString& text) override { calls.append("loading " + text); }
  void closeLoading() override { calls.append("close"); }
  QStringList calls;
};

class DeviceSync : public testing::Test {
 protected:
  // Three process-wide settings are pointed at this fixture: the API base, the overlay host and
  // the dialog service. The last two hold pointers to members, so TearDown has to withdraw them
  // before the members are destroyed.
  void SetUp() override {
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    host.resize(800, 600);
    host.show();
    OverlayHost::instance().install(&host);
    DialogService::install(&dialogs);
  }
  void TearDown() override {
    DialogService::install(nullptr);
    OverlayHost::instance().install(nullptr);
    // One test shortens the time-outs of the shared Http instance; resetting them here keeps that
    // from reaching the next test.
    Http::instance().setTimeouts({});
    Global::apiBase.clear();
    service.stop();
  }

  // A later call for the same method and path takes the place of the earlier reply, which the
  // tests use to change one list between two syncs. The order tests pass POST.
  void answer(const char* path, Reply reply, const char* method = "GET") {
    service.reply(method, path, std::move(reply));
  }
  void answerGroups(const Json& groups) { answer(kGroupsPath, Reply::envelope(200, groups)); }
  void answerDevices(const Json& devices) { answer(kDevicesPath, Reply::envelope(200, devices)); }

  // Old rows: groups 1 and 2, devices 11 and 12 in group 1, 21 in group 2.
  void seedOldRows() {
    std::vector<SqlWrite> writes;
    for (const auto& [id, name] : {std::pair{"1", "旧组1"}, std::pair{"2", "旧组2"}}) {
      writes.push_back(database.deviceGroups.insert(DeviceGroup::fromJson(groupJson(id, name))));
    }
    for (const auto& d : {deviceJson("11", "old11", "1"), deviceJson("12", "old12", "1"),
                          deviceJson("21", "old21", "2")}) {
      writes.push_back(database.devices.insert(Device::fromJson(d)));
    }
    // All old rows go in as one batch, so they are there together before any sync starts.
    await(database.batch(std::move(writes)));
  }

  // "id:name" of every row, by id.
  QStringList rows(const char* table) {
    QStringList list;
    // The text also carries a third part: groupId for devices and supplierCode for groups, as in
    // "11:old11@1". Without ifnull a null there would turn the whole concatenation into null, and
    // std::get<QString> below would throw. Ordering by id makes the result independent of the
    // insertion order.
    const SqlResult result = await(database.select(SqlQuery{
        QStringLiteral("SELECT id || ':' || name || '@' || ifnull(%1, '-') FROM %2 ORDER BY id")
            .arg(QString(table) == "devices" ? "groupId" : "supplierCode", table),
        {},
        {}}));
    for (const SqlRow& row : result) list.append(std::get<QString>(row.values().at(0)));
    return list;
  }

  QString notice() const {
    // No notice gives an empty string. A notice of another kind gets a suffix, so it can never
    // equal kFailureNotice even if its message is the same.
    auto* widget = qobject_cast<VarnoNotifyWidget*>(OverlayHost::instance().noticeContent());
    return widget ? widget->message() + (widget->kind() == NotifyKind::failure ? "" : " (kind?)")
                  : QString();
  }
  // The toast on screen, with a mark for its icon.
  QString toast() const {
    auto* widget = qobject_cast<VarnoToastWidget*>(OverlayHost::instance().toastContent());
    if (widget == nullptr) return QString();
    // A toast without an icon reads as "none", which matches neither test below and ends up with
    // the "?" mark, so a missing icon fails a comparison instead of passing unseen.
    const auto icon = widget->iconAsset().value_or("none");
    return widget->message() + (icon.contains("success")   ? " ✓"
                                : icon.contains("failure") ? " ✗"
                                                           : " ?");
  }
  // Closes every overlay: the next case starts with none.
  void clearOverlays() {
    OverlayHost::instance().install(nullptr);
    OverlayHost::instance().install(&host);
  }

  // The target includes the query string, so these lists check the parameters as well as the order
  // of the requests.
  std::vector<std::string> targets() const {
    std::vector<std::string> list;
    for (const RecordedRequest& r : service.requests()) list.push_back(r.method + " " + r.target);
    return list;
  }

  // Waits until the sync is over and lets its exception through, which the EXPECT_THROW checks
  // depend on.
  void sync(std::optional<QString> groupId, bool withDetail,
            std::optional<qint64> withScheduledTaskStatus = std::nullopt) {
    await(database.syncDevicesData(std::move(groupId), withDetail, withScheduledTaskStatus));
  }

  test_support::FakeClock clock;  // overlays stay until the test moves the clock
  QWidget host;
  RecordingDialogs dialogs;
  fake_service::FakeService service;
  QTemporaryDir dir;
  // Members are built in the order they are declared and destroyed in reverse. The database
  // therefore comes after dir, whose path it needs, and is gone before the temporary directory is
  // removed.
  AppDatabase database{dir.filePath("cache.dll")};
};

// An empty optional means that every group is covered. Trimming serves only to decide whether the
// id is blank: " 7 " comes back with its spaces. The word "all" counts in lower case only, so
// "ALL" is taken as a group id.
TEST_F(DeviceSync, GroupCoveredIsTheUntrimmedIdUnlessBlankOrAll) {
  EXPECT_EQ(device_sync::syncedGroup(std::nullopt), std::nullopt);
  EXPECT_EQ(device_sync::syncedGroup(QString()), std::nullopt);
  EXPECT_EQ(device_sync::syncedGroup(QString(" \t")), std::nullopt);
  EXPECT_EQ(device_sync::syncedGroup(QString("all")), std::nullopt);
  EXPECT_EQ(device_sync::syncedGroup(QString("ALL")), QString("ALL"));
  EXPECT_EQ(device_sync::syncedGroup(QString(" 7 ")), QString(" 7 "));
}

TEST_F(DeviceSync, SuccessfulSyncReplacesBothTablesAndTheListEmitsOnce) {
  seedOldRows();
  answerGroups(Json::array({groupJson("1", "组一"), groupJson("3", "组三")}));
  answerDevices(Json::array({deviceJson("31", "n31", "3"), deviceJson("11", "n11", "1")}));
  std::vector<QStringList> emissions;
  bool onGuiThread = true;
  QThread* const gui = QThread::currentThread();
  // The listener writes to emissions and onGuiThread by reference, so both are declared before the
  // subscription and outlive it.
  const auto subscription =
      database.watchDeviceList({}).listen([&](const std::vector<Device>& devices) {
        onGuiThread = onGuiThread && QThread::currentThread() == gui;
        QStringList names;
        for (const Device& d : devices) names.append(*d.name);
        emissions.push_back(names);
      });
  // The first emission, with the old rows, must be in before the sync starts; otherwise the later
  // count of two could not be put down to the replacement.
  settle(database);
  ASSERT_EQ(emissions.size(), 1u);

  sync(std::nullopt, true, 0);
  settle(database);
  // Group 1 is renamed, group 2 is gone and group 3 is new: the tables take the server's lists in
  // full and do not merge them with the old rows.
  EXPECT_EQ(rows("device_groups"), (QStringList{"1:组一@lumoyun", "3:组三@lumoyun"}));
  EXPECT_EQ(rows("devices"), (QStringList{"11:n11@1", "31:n31@3"}));
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"GET /api/mobileGroup/list",
                                      "GET /api/userProduct/rewShiftList?groupId&isMacroNo=0"}));
  ASSERT_EQ(emissions.size(), 2u) << "one emission for the whole replacement";
  EXPECT_EQ(emissions.back(), (QStringList{"n31", "n11"}));  // the newer group "3" first
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(notice(), QString());

  // "all" and no scheduled-task flag: the same full sync, the flag as a bare key.
  service.clearRequests();
  sync(QStringLiteral("all"), true);
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"GET /api/mobileGroup/list",
                                      "GET /api/userProduct/rewShiftList?groupId&isMacroNo"}));
}

// A list long enough to be converted in several runs at once, its keys in the server's order
// or in reverse: every row lands as sent; one wrong value anywhere fails the sync for the caller
// and keeps every row.
TEST_F(DeviceSync, LongListsLandWholeOrAreRefusedWhole) {
  constexpr int kDevices = 2500;
  // The index i never equals -1, so longList(-1) has no wrong value; any index from 0 to kDevices
  // - 1 spoils exactly that device.
  const auto longList = [&](int wrongAt) {
    Json devices = Json::array();
    for (int i = 0; i < kDevices; ++i) {
      const std::string id = std::to_string(100000 + i);
      const std::string name = "n" + std::to_string(i);
      const Json inOrder = deviceJson(id.c_str(), name.c_str(), i % 2 ? "1" : "2");
      Json device = Json::object();
      // Every third device keeps the usual key order and the rest are reversed, so neighbouring
      // records differ in layout. A conversion that relied on the key positions of the record
      // before would mix up fields.
      if (i % 3 == 0) {
        for (auto it = inOrder.items().begin(); it != inOrder.items().end(); ++it) {
          device[it.key()] = it.value();
        }
      } else {  // keys in reverse order
        std::vector<std::pair<std::string, Json>> entries;
        for (const auto& item : inOrder.items()) entries.emplace_back(item.key(), item.value());
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) device[it->first] = it->second;
      }
      // A text where the row keeps an integer: the server record takes any value there, the
      // row refuses it.
      if (i == wrongAt) device["uphoneId"] = "30001";
      devices.push_back(std::move(device));
    }
    return devices;
  };
  answerGroups(Json::array({groupJson("1", "组一"), groupJson("2", "组二")}));
  answerDevices(longList(-1));
  sync(std::nullopt, true);
  // All ids have six digits, from 100000 to 102499, so sorting them as text or as numbers gives
  // the same order. The first, i = 0, is even and lands in group 2; the last, i = 2499, is odd and
  // lands in group 1.
  const QStringList landed = rows("devices");
  ASSERT_EQ(landed.size(), kDevices);
  EXPECT_EQ(landed.front(), "100000:n0@2");
  EXPECT_EQ(landed.at(1), "100001:n1@1");
  EXPECT_EQ(landed.back(), "102499:n2499@1");
  // rows() shows only id, name and group, so this count checks an integer and a decimal column in
  // every row, those with reversed keys included.
  const SqlResult frozen = await(database.select(SqlQuery{
      QStringLiteral("SELECT COUNT(*) FROM devices WHERE freezeStatus = 0 AND price = 39.9"),
      {},
      {}}));
  EXPECT_EQ(std::get<qint64>(frozen.at(0).values().at(0)), kDevices);
  EXPECT_EQ(notice(), QString());

  // The wrong value sits at the start, in the middle and at the end, so a failure has to be
  // noticed wherever in the list it occurs.
  for (const int wrongAt : {0, 1234, kDevices - 1}) {
    clearOverlays();
    answerDevices(longList(wrongAt));
    EXPECT_THROW(sync(std::nullopt, true), std::exception) << wrongAt;
    EXPECT_EQ(rows("devices"), landed) << wrongAt;
    // Data that cannot be converted is reported by the exception alone; the notice is kept for
    // requests that fail.
    EXPECT_EQ(notice(), QString()) << wrongAt;
  }
}

TEST_F(DeviceSync, OneGroupSyncReplacesOnlyThatGroupsRows) {
  seedOldRows();
  answerGroups(Json::array({groupJson("1", "新组1")}));
  answerDevices(Json::array({deviceJson("13", "new13", "1")}));
  // Devices 11 and 12 belong to group 1 and make way for 13, while 21 and group 2 are not touched.
  // The group id goes into both requests, as id for the groups and as groupId for the devices.
  sync(QStringLiteral("1"), true, 1);
  EXPECT_EQ(rows("device_groups"), (QStringList{"1:新组1@lumoyun", "2:旧组2@lumoyun"}));
  EXPECT_EQ(rows("devices"), (QStringList{"13:new13@1", "21:old21@2"}));
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"GET /api/mobileGroup/list?id=1",
                                      "GET /api/userProduct/rewShiftList?groupId=1&isMacroNo=1"}));
}

TEST_F(DeviceSync, WithoutDetailOrWithoutDataListsTheTablesStay) {
  seedOldRows();
  answerGroups(Json::array({groupJson("5", "组五")}));
  // Without detail the device list is not even requested. The old devices keep pointing at groups
  // 1 and 2, although those groups have just been replaced by group 5.
  sync(std::nullopt, false);
  EXPECT_EQ(rows("device_groups"), QStringList{"5:组五@lumoyun"});
  EXPECT_EQ(rows("devices"), (QStringList{"11:old11@1", "12:old12@1", "21:old21@2"}));
  EXPECT_EQ(targets(), std::vector<std::string>{"GET /api/mobileGroup/list"});

  // Answers without a data list replace nothing, and are no failure.
  answerGroups(nullptr);
  answerDevices(nullptr);
  sync(std::nullopt, true);
  EXPECT_EQ(rows("device_groups"), QStringList{"5:组五@lumoyun"});
  EXPECT_EQ(rows("devices"), (QStringList{"11:old11@1", "12:old12@1", "21:old21@2"}));
  // An empty list is a list: it empties the table.
  answerDevices(Json::array());
  // The groups answer still has null data from the step before, so this sync replaces the devices
  // and leaves the groups alone: each list is judged separately.
  sync(std::nullopt, true);
  EXPECT_EQ(rows("devices"), QStringList{});
  EXPECT_EQ(notice(), QString());
}

TEST_F(DeviceSync, AFailedAnswerLeavesEveryRowAndShowsTheNotice) {
  seedOldRows();
  const QStringList groupsBefore = rows("device_groups");
  const QStringList devicesBefore = rows("devices");
  const Json goodGroups = Json::array({groupJson("1", "新")});
  const Json goodDevices = Json::array({deviceJson("99", "新", "1")});
  struct Case {
    const char* name;
    Reply groups;
    Reply devices;
    std::size_t requests;
  };
  // The last number is how many requests may go out: a failed groups answer ends the sync before
  // the devices are asked for. Some failures carry good data or code 200 in the body, so both the
  // HTTP status and the envelope's code have to be right before a list counts.
  const std::vector<Case> cases{
      {"groups HTTP 500", Reply::json({{"code", 500}}, 500), Reply::envelope(200, goodDevices), 1},
      {"groups code 500", Reply::envelope(500, goodGroups, "系统繁忙"),
       Reply::envelope(200, goodDevices), 1},
      {"groups not answered", Reply::hang(), Reply::envelope(200, goodDevices), 1},
      {"devices HTTP 500", Reply::envelope(200, goodGroups), Reply::json({{"code", 200}}, 500), 2},
      {"devices code 500", Reply::envelope(200, goodGroups), Reply::envelope(500, goodDevices), 2},
      {"devices not answered", Reply::envelope(200, goodGroups), Reply::hang(), 2},
  };
  for (const Case& c : cases) {
    service.clearRequests();
    clearOverlays();
    answer(kGroupsPath, c.groups);
    answer(kDevicesPath, c.devices);
    // A request that is never answered ends by the time-out without a byte, shortened so the
    // case ends soon; long enough still for the answered request before it on a loaded machine.
    const bool hangs = c.groups.neverAnswer || c.devices.neverAnswer;
    Http::instance().setTimeouts(hangs ? HttpTimeouts{.idle = 2s} : HttpTimeouts{});
    // A failed request does not throw. The caller sees a normal end, and the user learns of it
    // through the notice.
    EXPECT_NO_THROW(sync(std::nullopt, true)) << c.name;
    // In the cases with two requests the groups had already arrived in good order. They must still
    // not be stored, so nothing may be written before both answers are in.
    EXPECT_EQ(rows("device_groups"), groupsBefore) << c.name;
    EXPECT_EQ(rows("devices"), devicesBefore) << c.name;
    EXPECT_EQ(notice(), kFailureNotice) << c.name;
    EXPECT_EQ(service.requestCount(), c.requests) << c.name;
  }
}

// The tables are cleared when a session ends. A sync whose answer arrives after that (whichever
// answer was held, a refused one too) writes nothing, shows nothing, and asks for no list the
// clearing came before; a sync asked for after the clearing replaces the tables as ever.
TEST_F(DeviceSync, ASyncOutlivedByTheClearingOfTheTablesWritesNothing) {
  const Json groups = Json::array({groupJson("1", "旧账号组")});
  const Json devices = Json::array({deviceJson("11", "旧账号机", "1")});
  struct Case {
    const char* name;
    const char* heldPath;
    Reply groups;
    Reply devices;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"the groups answer held",
       kGroupsPath,
       Reply::envelope(200, groups),
       Reply::envelope(200, devices),
       {"GET /api/mobileGroup/list"}},
      {"the devices answer held",
       kDevicesPath,
       Reply::envelope(200, groups),
       Reply::envelope(200, devices),
       {"GET /api/mobileGroup/list", "GET /api/userProduct/rewShiftList?groupId&isMacroNo"}},
      {"a refused devices answer held",
       kDevicesPath,
       Reply::envelope(200, groups),
       Reply::envelope(500, devices, "系统繁忙"),
       {"GET /api/mobileGroup/list", "GET /api/userProduct/rewShiftList?groupId&isMacroNo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seedOldRows();
    service.clearRequests();
    clearOverlays();
    std::promise<void> released;
    std::shared_future<void> open = released.get_future().share();
    // The handler keeps its own copies of the future and the reply, so it does not depend on the
    // locals of this call. Waiting inside it holds the answer back after the request has been
    // recorded.
    const auto heldUntilOpen = [open](Reply reply) {
      return [open, reply](const RecordedRequest&) {
        open.wait();
        return reply;
      };
    };
    const bool groupsHeld = std::string(c.heldPath) == kGroupsPath;
    if (groupsHeld) {
      service.route("GET", kGroupsPath, heldUntilOpen(c.groups));
      answer(kDevicesPath, c.devices);
    } else {
      answer(kGroupsPath, c.groups);
      service.route("GET", kDevicesPath, heldUntilOpen(c.devices));
    }
    // A QCoro task starts running when it is called, so the sync is under way here although
    // nothing awaits it yet.
    QCoro::Task<void> syncing = database.syncDevicesData(std::nullopt, true);
    // A held groups answer means one request so far; a held devices answer means the groups were
    // already answered and the second request is out.
    const std::size_t untilHeld = groupsHeld ? 1 : 2;
    // The wait keeps the event loop turning, which the sync needs to get as far as its held
    // request. Clearing earlier could come before that request and would test another situation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requestCount() >= untilHeld; }, 30000))
        << ::testing::PrintToString(targets());
    // The clearing has to finish before the answer is released; the other way round, the sync
    // could write its rows first and the clearing would merely delete them.
    await(database.clearDevicesData());
    released.set_value();
    await(std::move(syncing));
    EXPECT_EQ(rows("device_groups"), QStringList());
    EXPECT_EQ(rows("devices"), QStringList());
    EXPECT_EQ(notice(), QString());
    // With the groups answer held, the device list is never requested: the sync notices the
    // clearing before it takes the next step.
    EXPECT_EQ(targets(), c.asked);
  }

  // The same answers as in the cases above are now stored, so it was the clearing in between that
  // kept them out and not their content.
  answer(kGroupsPath, Reply::envelope(200, groups));
  answer(kDevicesPath, Reply::envelope(200, devices));
  sync(std::nullopt, true);
  EXPECT_EQ(rows("device_groups"), QStringList({"1:旧账号组@lumoyun"}));
  EXPECT_EQ(rows("devices"), QStringList({"11:旧账号机@1"}));
}

// A list the tables cannot take whole (a value of another type, a device id that is no row key)
// fails the sync with its reason for the caller; nothing of the previous sync is lost.
TEST_F(DeviceSync, AListThatCannotBeStoredFailsTheSyncAndLeavesEveryRow) {
  seedOldRows();
  const QStringList groupsBefore = rows("device_groups");
  const QStringList devicesBefore = rows("devices");
  const Json goodGroups = Json::array({groupJson("1", "新")});
  const Json goodDevices = Json::array({deviceJson("99", "新", "1")});
  struct Case {
    const char* name;
    Reply groups;
    Reply devices;
    std::size_t requests;
  };
  // Malformed groups stop the sync after one request, so they are converted before the devices are
  // asked for. A device id must be a plain decimal integer within 64 bits: "1e3" is refused
  // although it can be read as a number, and so is a value of twenty nines. The valid device 98
  // beside "1e3" is not stored either.
  const std::vector<Case> cases{
      {"groups element malformed",
       Reply::envelope(200, Json::array({groupJson("1", "a"), Json{{"id", "2"}, {"sort", "x"}}})),
       Reply::envelope(200, goodDevices), 1},
      {"group without id", Reply::envelope(200, Json::array({Json{{"name", "无id"}}})),
       Reply::envelope(200, goodDevices), 1},
      {"device id a number", Reply::envelope(200, goodGroups),
       Reply::envelope(200, Json::array({Json{{"id", 7}, {"name", "n"}}})), 2},
      {"device field of another type", Reply::envelope(200, goodGroups),
       Reply::envelope(200, Json::array({Json{{"id", "7"}, {"accessType", "1"}}})), 2},
      {"devices not an array", Reply::envelope(200, goodGroups), Reply::envelope(200, "x"), 2},
      {"device id not canonical", Reply::envelope(200, goodGroups),
       Reply::envelope(200, Json::array({deviceJson("98", "a", "1"), deviceJson("1e3", "b", "1")})),
       2},
      {"device id beyond 64 bits", Reply::envelope(200, goodGroups),
       Reply::envelope(200, Json::array({deviceJson("99999999999999999999", "b", "1")})), 2},
  };
  for (const Case& c : cases) {
    service.clearRequests();
    clearOverlays();
    answer(kGroupsPath, c.groups);
    answer(kDevicesPath, c.devices);
    // Here the service answered properly and only the content is unusable, so the caller gets an
    // exception and the user no notice, the reverse of a failed request.
    EXPECT_THROW(sync(std::nullopt, true), std::exception) << c.name;
    EXPECT_EQ(rows("device_groups"), groupsBefore) << c.name;
    EXPECT_EQ(rows("devices"), devicesBefore) << c.name;
    EXPECT_EQ(notice(), QString()) << c.name;
    EXPECT_EQ(service.requestCount(), c.requests) << c.name;
  }
}

TEST_F(DeviceSync, ADatabaseErrorReachesTheCallerWithNothingWritten) {
  seedOldRows();
  answerGroups(Json::array({groupJson("7", "组七")}));
  // Both records are valid by themselves; only the repeated id 70 clashes, and that shows when the
  // rows are written. Group 7 must vanish again with the devices, so both tables have to change in
  // one transaction.
  answerDevices(Json::array({deviceJson("70", "a", "7"), deviceJson("70", "b", "7")}));
  EXPECT_THROW(sync(std::nullopt, true), DatabaseException);
  EXPECT_EQ(rows("device_groups"), (QStringList{"1:旧组1@lumoyun", "2:旧组2@lumoyun"}));
  EXPECT_EQ(rows("devices"), (QStringList{"11:old11@1", "12:old12@1", "21:old21@2"}));
  EXPECT_EQ(notice(), QString());

  // The next sync runs as usual.
  answerDevices(Json::array({deviceJson("70", "a", "7")}));
  // The failed sync must not block those that follow. The groups answer is still the one with
  // group 7, so the device stored here has its group.
  sync(std::nullopt, true);
  EXPECT_EQ(rows("devices"), QStringList{"70:a@7"});
}

// The tasks are already running when they get here; this only waits for them one by one. The
// vector is taken by value, so the tasks live in this coroutine until the last one is done.
QCoro::Task<void> all(std::vector<QCoro::Task<void>> tasks) {
  for (auto& task : tasks) co_await std::move(task);
}

TEST_F(DeviceSync, OverlappingSyncsRunOneAfterTheOtherAndJoinAWaitingTwin) {
  seedOldRows();
  answerGroups(Json::array({groupJson("1", "组一")}));
  // The first device answer is held until every sync has started and lists 1 … 3; every later
  // one lists 3 … 5.
  std::atomic<int> deviceRequests{0};
  std::promise<void> allStarted;
  std::shared_future<void> started = allStarted.get_future().share();
  service.route("GET", kDevicesPath, [&, started](const RecordedRequest&) {
    if (deviceRequests++ == 0) {
      started.wait();
      return Reply::envelope(200,
                             Json::array({deviceJson("1", "a1", "1"), deviceJson("2", "a2", "1"),
                                          deviceJson("3", "a3", "1")}));
    }
    return Reply::envelope(200, Json::array({deviceJson("3", "b3", "1"), deviceJson("4", "b4", "1"),
                                             deviceJson("5", "b5", "1")}));
  });
  std::vector<QCoro::Task<void>> syncs;
  // Four calls lead to three runs. The third covers the same groups with the same flag as the
  // second, which is still waiting, so it shares that run. The fourth asks for the same as the
  // first, but the first has already begun and may return older data, so it gets a run of its own.
  syncs.push_back(database.syncDevicesData(std::nullopt, true, 0));
  syncs.push_back(database.syncDevicesData(std::nullopt, true, 1));
  syncs.push_back(database.syncDevicesData(QStringLiteral("all"), true, 1));  // joins the second
  syncs.push_back(database.syncDevicesData(QString(), true, 0));  // waits behind the second
  // Released only now, so the first sync is certain to be still running while the other three are
  // queued.
  allStarted.set_value();
  await(all(std::move(syncs)));

  // Groups and devices alternate strictly, which shows that no sync sends a request before the one
  // ahead of it is finished.
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "GET /api/mobileGroup/list",
                           "GET /api/userProduct/rewShiftList?groupId&isMacroNo=0",
                           "GET /api/mobileGroup/list",
                           "GET /api/userProduct/rewShiftList?groupId&isMacroNo=1",
                           "GET /api/mobileGroup/list",
                           "GET /api/userProduct/rewShiftList?groupId&isMacroNo=0",
                       }));
  // Only the last run's list remains: devices 1 and 2 are gone, and device 3 carries the later
  // name b3.
  EXPECT_EQ(rows("devices"), (QStringList{"3:b3@1", "4:b4@1", "5:b5@1"}));
  EXPECT_EQ(notice(), QString());
}

// Counts a run when it begins, then stays suspended until the test completes the shared
// Completion; copies of it refer to the same state.
QCoro::Task<void> until(Completion<> released, std::shared_ptr<int> runs) {
  ++*runs;
  co_await released;
}

TEST_F(DeviceSync, SyncsStillRunningWhenTheirQueueGoesFinishInTurn) {
  Completion<> released;
  auto runs = std::make_shared<int>(0);
  // The runner ignores its request and holds only copies of released and runs, so it needs nothing
  // that belongs to the queue.
  auto queue = std::make_unique<DeviceSyncQueue>(
      [released, runs](DeviceSyncRequest) { return until(released, runs); });
  QCoro::Task<void> first = queue->run({});
  // The request differs from the first on purpose: an equal one waiting in the queue could be
  // shared, while this one needs its own run.
  QCoro::Task<void> second = queue->run({.withDetail = true});
  // At this point the first run is suspended and the second has not begun. Both still have to
  // finish, so the running tasks must keep alive whatever they need from the queue.
  queue.reset();  // the database closed while its syncs run
  released.complete();
  await(std::move(first));
  await(std::move(second));
  EXPECT_EQ(*runs, 2);
}

TEST_F(DeviceSync, ServerOrderSendsTheSortedRowsGroupsFirst) {
  struct Case {
    const char* name;
    bool devicesReordered;
    bool groupsReordered;
    Reply groupsReply;
    Reply devicesReply;
    std::vector<std::string> sent;  // "path body"
    bool result;
    QString toast;
  };
  // The rows go out by ascending sort and not by id: group 20 with sort 1 comes before group 10
  // with sort 2. Device 2 has no sort and is missing from the devices body.
  const std::string groupsBody = R"([{"id":"20","sort":1},{"id":"10","sort":2}])";
  const std::string devicesBody = R"([{"id":"3","sort":1},{"id":"1","sort":2}])";
  const std::string groups = "/api/mobileGroup/update/sort " + groupsBody;
  const std::string devices = "/api/userProduct/update/sort " + devicesBody;
  const QString saved = QStringLiteral("自定义排序排序保存成功 ✓");
  // Groups are sent first, and a refusal there keeps the devices from being sent. With nothing
  // reordered no request goes out, yet the result is true and the success toast appears. An HTTP
  // error shows a text of its own instead of the body's msg, and a refusal without msg shows its
  // code.
  const std::vector<Case> cases{
      {"both",
       true,
       true,
       Reply::envelope(200, nullptr),
       Reply::envelope(200, nullptr),
       {groups, devices},
       true,
       saved},
      {"devices only",
       true,
       false,
       Reply::envelope(200, nullptr),
       Reply::envelope(200, nullptr),
       {devices},
       true,
       saved},
      {"nothing reordered",
       false,
       false,
       Reply::envelope(200, nullptr),
       Reply::envelope(200, nullptr),
       {},
       true,
       saved},
      {"groups refused",
       true,
       true,
       Reply::envelope(500, nullptr, "排序失败"),
       Reply::envelope(200, nullptr),
       {groups},
       false,
       "排序失败 ✗"},
      {"groups HTTP 500",
       true,
       true,
       Reply::json({{"code", 500}, {"msg", "x"}}, 500),
       Reply::envelope(200, nullptr),
       {groups},
       false,
       "服务器内部错误 ✗"},
      {"devices refused",
       true,
       true,
       Reply::envelope(200, nullptr),
       Reply::envelope(600, nullptr, "无权操作"),
       {groups, devices},
       false,
       "无权操作 ✗"},
      {"devices refused without msg",
       true,
       false,
       Reply::envelope(200, nullptr),
       Reply::json({{"code", 503}}),
       {devices},
       false,
       "内部错误: (503) ✗"},
  };
  std::vector<SqlWrite> seed;
  for (const auto& [id, sort] : {std::pair{"10", 2}, std::pair{"20", 1}}) {
    DeviceGroup g = DeviceGroup::fromJson(groupJson(id, "g"));
    g.sort = sort;
    seed.push_back(database.deviceGroups.insert(g));
  }
  // A sort of 0 is only this table's mark for "none": the field is left unset and no 0 is stored.
  for (const auto& [id, sort] : {std::pair{"1", 2}, std::pair{"2", 0}, std::pair{"3", 1}}) {
    Device d = Device::fromJson(deviceJson(id, "d", "10"));
    if (sort > 0) d.sort = sort;  // device 2 has none
    seed.push_back(database.devices.insert(d));
  }
  await(database.batch(std::move(seed)));

  for (const Case& c : cases) {
    service.clearRequests();
    clearOverlays();
    dialogs.calls.clear();
    answer("/api/mobileGroup/update/sort", c.groupsReply, "POST");
    answer("/api/userProduct/update/sort", c.devicesReply, "POST");
    EXPECT_EQ(await(database.saveServerDeviceListOrder(c.devicesReordered, c.groupsReordered)),
              c.result)
        << c.name;
    // Path and body are compared here, not the target, because a POST carries the order in its
    // body.
    std::vector<std::string> sent;
    for (const RecordedRequest& r : service.requests()) sent.push_back(r.path + " " + r.body);
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(toast(), c.toast) << c.name;
    // The loading overlay is closed after a failure as well as after a success, and exactly once.
    EXPECT_EQ(dialogs.calls, (QStringList{"loading 正在保存自定义排序...", "close"})) << c.name;
  }
}

TEST_F(DeviceSync, ServerOrderSendsNothingForASingleSortedRow) {
  Device d = Device::fromJson(deviceJson("1", "d", "10"));
  // Device 1 is the only row with a sort, device 2 has none and there are no groups. One row alone
  // has no order to send.
  d.sort = 1;
  await(database.write(database.devices.insert(d)));
  await(database.write(database.devices.insert(Device::fromJson(deviceJson("2", "e", "10")))));
  // Both flags are true, so it is the lack of rows to order that keeps the requests back. The user
  // still gets the success toast.
  EXPECT_TRUE(await(database.saveServerDeviceListOrder(true, true)));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(toast(), QStringLiteral("自定义排序排序保存成功 ✓"));
}

}  // namespace
