/*
 * Drives the scheduled restart page against a fake service, from typed fields to the JSON sent and
 * the toasts and dialogs that follow. The configuration tab writes its fields into shared values
 * read through restart_config, and it takes the phones to restart from the device tree's
 * selection. The list tab loads the tasks once, pages through them in memory and loads again after
 * a delete or a reset. The detail dialog instead asks the service for each page. Replies are set
 * before the step that requests them, and results that arrive later are awaited before they are
 * checked.
 */
#include <QHeaderView>
#include <QTableView>
#include <set>
#include <tuple>

#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "device_tools_fixture.h"
#include "screen/device/schedule/device_restart.h"
#include "screen/device/schedule/device_restart_clocking_config.h"
#include "screen/device/schedule/device_restart_clocking_list.h"
#include "screen/device/schedule/devices_restart_clock_detail_dialog.h"
#include "screen/device/schedule/restart_clock_delete_confirmation_dialog.h"
#include "screen/device/schedule/restart_clock_reset_confirmation_dialog.h"
#include "screen/device/schedule/restart_event_data_source.h"

namespace device_tools_test {
namespace {

const char kConfig[] = "/api/userProduct/custom/restart";
const char kList[] = "/api/userProduct/custom/restart/list/v2";
const char kDelete[] = "/api/userProduct/delete/custom/macro";
const char kUpdate[] = "/api/userProduct/update/custom/restart";
const char kDetail[] = "/api/userProduct/custom/restart/userProductList";

// The 50 hours are deliberately more than a day: the list has to split them into 2 days and 2
// hours (50 = 2 * 24 + 2). The ids run from t1, so a test can name a task by its place.
Json task(int n) {
  return {{"id", "t" + std::to_string(n)},
          {"circulateNum", 3},
          {"totalNum", 10},
          {"deviceNum", 4},
          {"hourDate", 50},
          {"minuteDate", 5},
          {"secondDate", 0},
          {"restartDate", "2024-05-01T10:20:30.000+08:00"}};
}

Json tasks(int count) {
  Json list = Json::array();
  for (int n = 1; n <= count; ++n) list.push_back(task(n));
  return list;
}

QStringList column(VarnoPagedTable* table, int index) {
  QStringList texts;
  // rows() holds only the page on show, so a column has at most as many texts as there are rows
  // per page.
  for (const PagedTableRow& row : table->rows()) texts << row.cells[index].text;
  return texts;
}

class RestartSchedule : public DeviceTools {
 protected:
  DeviceRestart* openPage(int tab) {
    return open(new DeviceRestart(providers.container, tab), DeviceRestart::tag);
  }
  void fill(QWidget* view, const QString& hours, const QString& minutes, const QString& seconds,
            const QString& loops) {
    type(view, "hours", hours);
    type(view, "minutes", minutes);
    type(view, "seconds", seconds);
    type(view, "loops", loops);
  }
};

TEST_F(RestartSchedule, InvalidEntriesStopBeforeAnyRequest) {
  store({phone("1"), phone("2")});
  // Each row breaks a rule, and the toast tells which check came first. 0:02:59 is 179 seconds,
  // one short of the three minutes required, while 0:03:00 passes the interval check and gets as
  // far as the missing phones.
  struct Case {
    const char* hours;
    const char* minutes;
    const char* seconds;
    const char* loops;
    bool tick;
    const char* toast;
  } cases[] = {
      {"0", "3", "0", "", true, "toast ✗ 重启次数需大于0"},
      {"1", "0", "0", "0", true, "toast ✗ 重启次数需大于0"},  // a typed 0 leaves the field empty
      {"0", "2", "59", "1", true, "toast ✗ 重启时间间隔不能小于3分钟"},
      {"0", "3", "0", "2", false, "toast ✗ 请选择要重启的云机"},
      {"0", "0", "0", "", false, "toast ✗ 重启次数需大于0"},  // the loops are judged first
  };
  tree().setDeviceTreeType(DeviceTreeType::schedule);
  auto* page = openPage(0);
  for (const Case& c : cases) {
    // Passing true starts the kind over although it is already schedule. Without that, the phone
    // ticked for the earlier rows would still be selected in the fourth row, which expects to be
    // told that no phone is chosen.
    tree().setDeviceTreeType(DeviceTreeType::schedule, true);
    if (c.tick) test_support::runTask(tree().selectDevices({phone("1")}, true));
    fill(page->activeView(), c.hours, c.minutes, c.seconds, c.loops);
    press(page->activeView(), "confirm");
    EXPECT_EQ(messages.drain(1).last(), c.toast) << c.hours << ":" << c.minutes << " " << c.loops;
  }
  EXPECT_EQ(child<VarnoTextField>(page, "loops")->text(), "");
  // One count after the loop covers all the rows: none of them reached the service.
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(RestartSchedule, FieldsClampAndStartOverAfterTheCloseIcon) {
  tree().setDeviceTreeType(DeviceTreeType::schedule);
  auto* page = openPage(0);
  EXPECT_EQ(child<VarnoTextField>(page, "hours")->text(), "0");
  EXPECT_EQ(child<VarnoTextField>(page, "minutes")->text(), "3");
  type(page, "hours", "80");
  // 80 is cut to 71 both in the field and in the shared values, so what is shown and what would be
  // sent agree.
  EXPECT_EQ(child<VarnoTextField>(page, "hours")->text(), "71");
  EXPECT_EQ(restart_config::values().hour, 71);
  type(page, "loops", "5");
  EXPECT_EQ(restart_config::values().circulateNum, 5);

  // Closing does more than remove the page: it unsets the tree's kind and clears the shared
  // values. The page itself counts as closed only after the messages are drained.
  page->closePage();
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::unset);
  EXPECT_EQ(restart_config::values().circulateNum, 0);
  messages.drain();
  EXPECT_FALSE(isOpen(DeviceRestart::tag));

  // Opened again on the list tab, then switched to the configuration: the start values.
  service.reply("GET", kList, Reply::envelope(200, Json::array()));
  // The page now starts on the list, so the configuration view is reached by switching tabs. It
  // must show the start values, not the 71 hours and 5 loops typed before.
  page = openPage(1);
  EXPECT_NE(qobject_cast<DeviceRestartClockingList*>(page->activeView()), nullptr);
  page->switchPage(0);
  QCoreApplication::processEvents();
  const RestartSettings values = restart_config::values();
  EXPECT_EQ(child<VarnoTextField>(page, "hours")->text(), "0");
  EXPECT_EQ(child<VarnoTextField>(page, "minutes")->text(), "3");
  EXPECT_EQ(child<VarnoTextField>(page, "seconds")->text(), "0");
  EXPECT_EQ(child<VarnoTextField>(page, "loops")->text(), "");
  EXPECT_EQ(std::tuple(values.hour, values.minute, values.second, values.circulateNum),
            std::tuple(0, 3, 0, 0));
}

TEST_F(RestartSchedule, AcceptedTaskSyncsAndOpensTheSuccessDialog) {
  store({phone("1"), phone("2")});
  serveDeviceLists({phone("1"), phone("2")});
  service.reply("POST", kConfig, Reply::envelope(200, nullptr));
  tree().setDeviceTreeType(DeviceTreeType::schedule);
  // Phone 2 is selected before phone 1, and the body below must list the ids in that same order.
  test_support::runTask(tree().selectDevices({phone("2"), phone("1")}, true));
  auto* page = openPage(0);
  fill(page->activeView(), "1", "0", "0", "5");
  auto* config = qobject_cast<DeviceRestartClockingConfig*>(page->activeView());
  // The handler is run directly instead of through the button, so the request has been answered
  // when this line returns.
  test_support::runTask(config->_restartConfigDevice());

  const auto sent = requestsTo(kConfig);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(sent[0].body),
            Json::parse(
                R"({"userProductIds":["2","1"],"hour":1,"minute":0,"second":0,"circulateNum":5})"));
  EXPECT_TRUE(received("/api/userProduct/rewShiftList", 1));  // the sync runs on
  // ... to its end (its overlay closes), before the states go with the test.
  EXPECT_TRUE(bridge_test::eventually([&] { return dialogs.calls.count("close") == 2; }));
  EXPECT_TRUE(bridge_test::eventually([&] { return !built.isEmpty(); }));
  EXPECT_EQ(built, QStringList({"successConfirmationDialog 设置成功"}));
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::schedule);
  EXPECT_EQ(tree().state().selectedDevices.size(), 2u);  // the kind was already schedule
  EXPECT_EQ(dialogs.calls.first(), "loading 设置定时重启中...");
  EXPECT_TRUE(dialogs.calls.contains("close"));
  EXPECT_TRUE(isOpen(DeviceRestart::tag));
}

TEST_F(RestartSchedule, RefusalsShowTheTrimmedMessageAndKeepTheEntries) {
  store({phone("1")});
  service.reply("POST", kConfig, Reply::envelope(500, nullptr, "  时长不足  "));
  tree().setDeviceTreeType(DeviceTreeType::schedule);
  test_support::runTask(tree().selectDevices({phone("1")}, true));
  auto* page = openPage(0);
  fill(page->activeView(), "0", "3", "0", "2");
  auto* config = qobject_cast<DeviceRestartClockingConfig*>(page->activeView());
  test_support::runTask(config->_restartConfigDevice());
  EXPECT_EQ(messages.drain(1).last(), "toast ✗ 设置定时重启失败：时长不足");
  EXPECT_EQ(dialogs.calls, QStringList({"loading 设置定时重启中...", "close"}));
  // The typed loop count survives the refusal, so the user can try again without filling in the
  // form anew.
  EXPECT_EQ(restart_config::values().circulateNum, 2);
  EXPECT_TRUE(built.isEmpty());
}

TEST_F(RestartSchedule, ListPagesThroughOneLoadAndWritesItsCells) {
  Json list = tasks(25);
  // The first task gets a date without a time, which the list shows as it is. The second keeps the
  // full form, shown to the second without its fraction and offset.
  list[0]["restartDate"] = "2024-05-01";
  service.reply("GET", kList, Reply::envelope(200, list));
  auto* view = new DeviceRestartClockingList;
  open(view, "list");
  // rowCount() counts all the loaded tasks, 25 here, while rows() is the page on show, 10 at
  // first.
  ASSERT_TRUE(bridge_test::eventually([&] { return view->table()->rowCount() == 25; }));
  VarnoPagedTable* table = view->table();
  ASSERT_TRUE(bridge_test::eventually([&] { return table->rows().size() == 10; }));
  EXPECT_EQ(column(table, 0).first(), "1");
  EXPECT_EQ(column(table, 1).first(), "3次/共10次");
  EXPECT_EQ(column(table, 2).first(), "2天2时5分0秒");
  EXPECT_EQ(column(table, 3).first(), "4台");
  EXPECT_EQ(column(table, 4).mid(0, 2), QStringList({"2024-05-01", "2024-05-01 10:20:30"}));

  // Rows count from 0, so row 20 opens the third page of ten, which holds the last five tasks, 21
  // to 25.
  table->goToPageWithRow(20);
  ASSERT_TRUE(bridge_test::eventually([&] { return table->rows().size() == 5; }));
  EXPECT_EQ(column(table, 0), QStringList({"21", "22", "23", "24", "25"}));
  table->setRowsPerPage(200);
  ASSERT_TRUE(bridge_test::eventually([&] { return table->rows().size() == 25; }));

  const auto loads = requestsTo(kList);
  // One request served the first page, the jump and the larger page size, because the load asks
  // for up to 200 tasks and paging happens in memory.
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].query, "pageNum=1&pageSize=200");
  EXPECT_EQ(dialogs.calls, QStringList({"loading 正在查询定时重启设置记录...", "close"}));
}

TEST_F(RestartSchedule, BatchDeleteTakesEveryLoadedTaskThenReloads) {
  // Twelve tasks fill one page and start a second, so ticking only the rows on show would give 10
  // and not 12.
  service.reply("GET", kList, Reply::envelope(200, tasks(12)));
  service.reply("POST", kDelete, Reply::envelope(200, nullptr));
  auto* view = new DeviceRestartClockingList;
  open(view, "list");
  ASSERT_TRUE(bridge_test::eventually([&] { return view->table()->rows().size() == 10; }));
  EXPECT_TRUE(view->batchDeleteButton()->options().disabled);

  // The header's box ticks the tasks of both pages.
  emit view->table()->view()->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(view->selectedRowCount(), 12);
  EXPECT_FALSE(view->batchDeleteButton()->options().disabled);

  view->batchDeleteButton()->click();
  ASSERT_TRUE(
      bridge_test::eventually([] { return isOpen(RestartClockDeleteConfirmationDialog::tag); }));
  auto* confirm =
      OverlayHost::instance().dialogContents().last()->findChild<VarnoTextButton*>("confirm");
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  // The first request filled the list, so the second one is the reload that follows the delete.
  ASSERT_TRUE(received(kList, 2));
  const auto deleted = requestsTo(kDelete);
  ASSERT_EQ(deleted.size(), 1u);
  const Json ids = Json::parse(deleted[0].body).at("ids");
  // A set is used because the order of the ids does not matter. Finding t1 and t12 shows that
  // tasks of both pages were sent.
  std::set<std::string> sentIds;
  for (const Json& id : ids) sentIds.insert(id.get<std::string>());
  EXPECT_EQ(sentIds.size(), 12u);
  EXPECT_TRUE(sentIds.contains("t1") && sentIds.contains("t12"));
  EXPECT_EQ(view->selectedRowCount(), 0);
  messages.drain();
  EXPECT_FALSE(isOpen(RestartClockDeleteConfirmationDialog::tag));
}

TEST_F(RestartSchedule, FailedLoadAndDeleteReportAndKeepTheRows) {
  service.reply("GET", kList, Reply::envelope(200, tasks(2)));
  service.reply("POST", kDelete, Reply::envelope(500, nullptr, "删不掉"));
  auto* view = new DeviceRestartClockingList;
  open(view, "list");
  ASSERT_TRUE(bridge_test::eventually([&] { return view->table()->rows().size() == 2; }));

  // The refusal is set only after the first load has succeeded, so it meets the reload that
  // follows the delete, not the rows the test starts from.
  service.reply("GET", kList, Reply::envelope(500, nullptr, "系统繁忙"));
  view->table()->setSelected("t1", true);
  RestartClockDeleteConfirmationDialog dialog(1, "t1", view->dataSource());
  test_support::runTask(dialog.confirm());
  ASSERT_TRUE(received(kList, 2));
  // Deleting one task sends the same list of ids as the batch does, with a single entry.
  EXPECT_EQ(Json::parse(requestsTo(kDelete).at(0).body), Json({{"ids", {"t1"}}}));
  EXPECT_EQ(view->selectedRowCount(), 0);  // the task's tick goes first
  // The delete and the reload each report their own failure. The two toasts are looked up by
  // content, so their order is left open.
  const QStringList shown = messages.drain(2);
  EXPECT_TRUE(shown.contains("toast ✗ 删除重启记录操作失败: 删不掉"))
      << shown.join("|").toStdString();
  EXPECT_TRUE(shown.contains("toast ✗ 查询定时重启记录失败: 系统繁忙"));
  // The reload failed, yet the two records loaded before it are still there.
  EXPECT_EQ(view->dataSource()->records().size(), 2u);
}

TEST_F(RestartSchedule, ResetChecksItsValuesAndSendsTheTask) {
  service.reply("GET", kList, Reply::envelope(200, tasks(1)));
  auto* view = new DeviceRestartClockingList;
  open(view, "list");
  ASSERT_TRUE(bridge_test::eventually([&] { return view->table()->rows().size() == 1; }));

  auto* dialog = open(new RestartClockResetConfirmationDialog({}, "t1", view->dataSource()),
                      RestartClockResetConfirmationDialog::tag);
  // In each row one value is out of bounds. The limits themselves are refused: 72 hours, 60
  // minutes and 60 seconds. The last row has loops but an interval of only 60 seconds, under the
  // three minutes required.
  struct Case {
    RestartSettings values;
    const char* toast;
  } cases[] = {
      {{72, 0, 0, 1}, "toast ✗ 小时的设置不能超过72小时"},
      {{1, 60, 0, 1}, "toast ✗ 分钟的设置不能超过60分钟"},
      {{1, 0, 60, 1}, "toast ✗ 秒的设置不能大于60秒"},
      {{1, 0, 0, 0}, "toast ✗ 重启次数需大于0"},
      {{0, 1, 0, 3}, "toast ✗ 重启时间间隔不能小于3分钟"},
  };
  for (const Case& c : cases) {
    dialog->setValues(c.values);
    test_support::runTask(dialog->_resetRestartConfigDevice());
    EXPECT_EQ(messages.drain(1).last(), c.toast);
  }
  EXPECT_TRUE(requestsTo(kUpdate).empty());

  service.reply("POST", kUpdate, Reply::envelope(500, nullptr, " 任务已结束 "));
  dialog->setValues({});
  // These values are typed instead of set, to cover the fields as well. The emptied minutes are
  // sent as 0, which makes an interval of 2:00:00 with 4 loops.
  type(dialog, "hours", "2");
  type(dialog, "minutes", "");
  type(dialog, "loops", "4");
  test_support::runTask(dialog->_resetRestartConfigDevice());
  EXPECT_EQ(messages.drain(1).last(), "toast ✗ 设置失败：任务已结束");
  EXPECT_TRUE(isOpen(RestartClockResetConfirmationDialog::tag));

  service.reply("POST", kUpdate, Reply::envelope(200, nullptr));
  // Nothing is typed again before the second attempt: the dialog stayed open after the refusal and
  // still holds the entries, which the body below confirms.
  test_support::runTask(dialog->_resetRestartConfigDevice());
  EXPECT_EQ(Json::parse(requestsTo(kUpdate).back().body),
            Json::parse(R"({"id":"t1","hour":2,"minute":0,"second":0,"circulateNum":4})"));
  ASSERT_TRUE(received(kList, 2));
  messages.drain();
  EXPECT_FALSE(isOpen(RestartClockResetConfirmationDialog::tag));
}

TEST_F(RestartSchedule, EmptyListShowsTheEmptyViewAndNoBatchDelete) {
  // An accepted answer with null data counts as an empty list, not as a failed load.
  service.reply("GET", kList, Reply::envelope(200, nullptr));
  auto* view = new DeviceRestartClockingList;
  open(view, "list");
  ASSERT_TRUE(received(kList, 1));
  ASSERT_TRUE(bridge_test::eventually([&] { return view->table()->isShowingEmpty(); }));
  EXPECT_TRUE(view->batchDeleteButton()->options().disabled);
}

TEST_F(RestartSchedule, PhonesOfATaskComePageByPageAndSortOnlyThePageShown) {
  // The reply depends on the page asked for: page 1 gives b1, c1, a1 and page 2 gives b2, c2, a2,
  // unsorted on purpose. Each page carries three rows, but the total of 23 makes the table offer
  // three pages of ten.
  service.route("GET", kDetail, [](const fake_service::RecordedRequest& request) {
    const int page = request.query.find("pageNum=2") != std::string::npos ? 2 : 1;
    Json rows = Json::array();
    const char* names[] = {"b", "c", "a"};
    for (int n = 0; n < 3; ++n) {
      rows.push_back({{"id", std::to_string(page * 10 + n)},
                      {"upName", std::string(names[n]) + std::to_string(page)},
                      {"upCode", "C" + std::to_string(n)}});
    }
    return Reply::json({{"code", 200}, {"msg", "ok"}, {"data", rows}, {"total", 23}});
  });
  auto* dialog =
      open(new DevicesRestartClockDetailDialog("T9"), DevicesRestartClockDetailDialog::tag);
  VarnoPagedTable* table = dialog->table();
  ASSERT_TRUE(bridge_test::eventually([&] { return table->rows().size() == 3; }));
  EXPECT_EQ(requestsTo(kDetail).at(0).query, "macroId=T9&pageNum=1&pageSize=10");
  EXPECT_EQ(table->rowCount(), 23);

  emit table->headerTapped("upName");
  ASSERT_TRUE(bridge_test::eventually([&] { return column(table, 1).first() == "a1"; }));
  EXPECT_EQ(column(table, 1), QStringList({"a1", "b1", "c1"}));
  // The first column numbers the places on the page, so it stays 1, 2, 3 while the phones change
  // order.
  EXPECT_EQ(column(table, 0), QStringList({"1", "2", "3"}));
  emit table->headerTapped("upName");
  ASSERT_TRUE(bridge_test::eventually([&] { return column(table, 1).first() == "c1"; }));
  EXPECT_EQ(column(table, 1), QStringList({"c1", "b1", "a1"}));
  EXPECT_EQ(dialog->dataSource()->sortKey(), std::optional<QString>("upName"));
  // Both sorts worked on the rows already loaded, so the service has still seen only one request.
  EXPECT_EQ(requestsTo(kDetail).size(), 1u);

  table->goToPageWithRow(10);
  ASSERT_TRUE(received(kDetail, 2));
  // The new page appears in the service's order, starting with b2, and the sort chosen on page 1
  // is dropped.
  ASSERT_TRUE(bridge_test::eventually([&] { return column(table, 1).first() == "b2"; }));
  EXPECT_EQ(requestsTo(kDetail).at(1).query, "macroId=T9&pageNum=2&pageSize=10");
  EXPECT_FALSE(dialog->dataSource()->sortKey().has_value());

  service.reply("GET", kDetail, Reply::envelope(500, nullptr, "x"));
  // Row 20 lies on the third page, which has not been loaded yet, so this jump needs a request and
  // meets the refusal just set.
  table->goToPageWithRow(20);
  ASSERT_TRUE(bridge_test::eventually([&] { return table->isShowingError(); }));
}

}  // namespace
}  // namespace device_tools_test
