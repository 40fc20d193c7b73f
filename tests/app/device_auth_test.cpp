// The authorisation window: its request form over the real dialog tree state and device
// table, the records pages over the fake service, and the add-time and end dialogs.

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <condition_variable>
#include <mutex>

#include "commons/detached_task.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_image_button.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "device_ownership_fixture.h"
#include "provider/device_dialog_builders.h"
#include "screen/commons/page_left_tab.h"
#include "screen/device/auth/add_auth_time_confirmation_dialog.h"
#include "screen/device/auth/clear_auth_time_confirmation_dialog.h"
#include "screen/device/auth/device_auth.h"
#include "screen/device/auth/device_auth_create.h"
#include "screen/device/auth/device_auth_success_dialog.h"
#include "screen/device/auth/devices_auth_records.h"
#include "screen/device/auth/devices_auth_records_data_source.h"
#include "screen/device/device_ownership_dialogs.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_rows.h"
#include "screen/device/records/record_table_frame.h"
#include "type_text.h"

namespace device_ownership_test {
namespace {

// These two paths are used both to script the fake service and to filter the recorded requests, so
// a test cannot answer one address and check another.
const std::string kAuthorize = "/api/userProduct/authorize";
const std::string kRecords = "/api/userProduct/authorizeRecordV2PC";
const QString kWindow = QStringLiteral("deviceAuth");

// The number given to open is a tab index: 0 shows the form, 1 and 2 show a records page. Opening
// already sends requests (the tree's sync on the form, the first page of rows on the records), so
// a test scripts its replies before it calls open.
class DeviceAuthTest : public OwnershipTest {
 protected:
  // Opens the window through the builders as the control panel does.
  DeviceAuth* open(int page) {
    // The builders must be registered before show, which asks for the window by its name. The page
    // travels inside a std::any, which keeps the exact type it was given, here an int.
    auto& builders = providers.container.read<DeviceDialogBuilders>();
    registerDeviceOwnershipDialogs(builders, providers.container);
    collect(builders.show(kWindow, std::any{page}));
    // EXPECT is used since the ASSERT macros return void and cannot stand in a method that returns
    // a value. A window that never appears is therefore recorded as a failure and the method goes
    // on to return null.
    EXPECT_TRUE(waitUntil([] { return dialog<DeviceAuth>(kWindow) != nullptr; }));
    EXPECT_TRUE(waitUntil([] { return !loading(); }));  // the tree's sync on the form page
    return dialog<DeviceAuth>(kWindow);
  }
  // Looks the page up afresh on each call and gives null while a records page is shown. After a
  // tab switch call it again rather than keep the old pointer, since the form is built anew with
  // its defaults.
  DeviceAuthCreate* form(DeviceAuth* window) {
    return qobject_cast<DeviceAuthCreate*>(window->pageWidget());
  }
  // Fills the form with a valid account and code.
  void fillValid(QWidget* form) {
    // Account and code are enough to enable the button because the duration starts at 1 day and 0
    // hours, which is already valid.
    type(form, "account", "13800000000");
    type(form, "securityCode", "abc123");
  }
  // One row as the service sends it. The times are fixed so that durations can be worked out by
  // hand, and the name ends in the id, so sorting by productName follows the ids. Tests overwrite
  // or erase single fields to reach other cases.
  static Json record(const QString& id, int status = 1) {
    return {{"id", id.toStdString()},
            {"createTime", "2025-01-01 00:00:00"},
            {"endTime", "2025-01-03 00:00:00"},
            {"authEndTime", "2025-01-05 12:00:00"},
            {"productName", "phone" + id.toStdString()},
            {"authedMobile", "13812345678"},
            {"status", status}};
  }
  // Every request to the path gets the same rows, whichever page or filter it asks for. The total
  // is given apart from the rows, so 10 rows with a total of 25 look like the first of three
  // pages.
  void answerRecords(const Json& records, int total) {
    Json body{{"code", 200}, {"msg", "ok"}, {"total", total}, {"data", records}};
    service.reply("GET", kRecords, Reply::json(body));
  }
};

TEST_F(DeviceAuthTest, DurationAndFieldRulesDecideTheButton) {
  answerSync({});
  DeviceAuth* window = open(0);
  DeviceAuthCreate* page = form(window);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->confirmButton()->isEnabled());  // nothing valid yet
  fillValid(page);
  EXPECT_TRUE(page->confirmButton()->isEnabled());  // 1 day, 0 hours: 24 hours

  struct Case {
    QString days, hours;
    bool valid;
    int shownDays, shownHours;
  };
  // The limit lies at 24 hours: 0 days 23 hours is refused and 1 day 0 hours passes. Empty days
  // read back as 0, leaving 5 hours, too few. Hours of 30 are cut to 23, so that case also stays
  // below a day. The last one is 100000000 * 24 + 1 = 2400000001 hours, above the int maximum of
  // 2147483647, and must not wrap to a negative duration.
  for (const Case& c : {Case{"0", "23", false, 0, 23}, Case{"1", "0", true, 1, 0},
                        Case{"", "5", false, 0, 5}, Case{"0", "30", false, 0, 23},
                        // Beyond an int in hours: still a long enough duration.
                        Case{"100000000", "1", true, 100000000, 1}}) {
    type(page, "days", c.days);
    type(page, "hours", c.hours);
    EXPECT_EQ(page->confirmButton()->isEnabled(), c.valid) << c.days.toStdString();
    // isVisibleTo asks whether the label would show if the page were shown, so the check does not
    // depend on the window being on screen.
    EXPECT_EQ(page->durationError()->isVisibleTo(page), !c.valid) << c.days.toStdString();
    EXPECT_EQ(page->daysField()->text(), QString::number(c.shownDays));
    EXPECT_EQ(page->hoursField()->text(), QString::number(c.shownHours));
  }
  // The 30 typed as hours in the fourth case raised this.
  EXPECT_EQ(notice(), "最大值超限，将替换为最大值(23)");

  // All the remaining time: always valid, the fields hidden.
  tap(page->residueChoice());
  EXPECT_TRUE(page->confirmButton()->isEnabled());
  EXPECT_FALSE(page->durationFields()->isVisibleTo(page));

  // The code is still the valid abc123 and the remaining-time choice has settled the duration, so
  // a disabled button here is down to the account alone: too short, a hyphen, or characters that
  // are not accepted.
  for (const QString& account : QStringList{"a", "a-b", "手机号"}) {
    type(page, "account", account);
    EXPECT_FALSE(page->confirmButton()->isEnabled()) << account.toStdString();
  }
  // A valid account again, so the loop below judges the code alone. Five characters, seven
  // characters and six with a symbol are refused; six letters and digits in mixed case pass.
  type(page, "account", "ab");
  for (const QString& code : QStringList{"12345", "1234567", "12345!"}) {
    type(page, "securityCode", code);
    EXPECT_FALSE(page->confirmButton()->isEnabled()) << code.toStdString();
  }
  type(page, "securityCode", "A1b2C3");
  EXPECT_TRUE(page->confirmButton()->isEnabled());
}

TEST_F(DeviceAuthTest, AgreementAndSelectionAreAskedBeforeAnyRequest) {
  store({phone("1")});
  // The sync answers with the same phone that is stored, so the sync run by opening the window
  // leaves the device table as the test set it up.
  answerSync({phone("1")});
  DeviceAuth* window = open(0);
  DeviceAuthCreate* page = form(window);
  fillValid(page);
  service.clearRequests();

  // Both conditions fail at this press, as neither the agreement nor a phone is ticked, so the
  // notice shows which one is asked first. It also shows that the button's state depends on the
  // fields and not on the agreement.
  page->confirmButton()->click();
  EXPECT_TRUE(waitUntil([] { return notice() == "请先阅读并同意《Veyra云手机授权协议》"; }));
  tap(page->agreement());
  page->confirmButton()->click();
  EXPECT_TRUE(waitUntil([] { return notice() == "请选择授权设备"; }));
  // A request that should not exist gets time to arrive before its absence is checked.
  advance(300ms);
  EXPECT_TRUE(requestsTo(kAuthorize).isEmpty());
}

TEST_F(DeviceAuthTest, AuthorisesTheTickedPhonesAndEmptiesTheTree) {
  store({phone("1"), phone("2")});
  answerSync({phone("1"), phone("2")});
  DeviceAuth* window = open(0);
  DeviceAuthCreate* page = form(window);
  // Phone 2 is given before phone 1, the reverse of the stored order, so the request below shows
  // that the ids follow the order of selection.
  test_support::runTask(tree().selectDevices({phone("2"), phone("1")}, true));
  ASSERT_EQ(tree().state().selectedDevices.size(), 2u);
  fillValid(page);
  type(page, "days", "2");
  type(page, "hours", "5");
  tap(page->residueChoice());
  tap(page->viewChoice());
  tap(page->agreement());
  service.reply("POST", kAuthorize, Reply::envelope(200, nullptr));
  // Opening the window has already run one device sync. Without this the check for rewShiftList
  // further down would be met by that earlier request.
  service.clearRequests();

  page->confirmButton()->click();
  ASSERT_TRUE(waitUntil([] { return dialog(DeviceAuthSuccessDialog::tag) != nullptr; }));
  const QStringList sent = requestsTo(kAuthorize);
  ASSERT_EQ(sent.size(), 1);
  // Days and hours go out as one figure, 2 * 24 + 5 = 53, and day is sent without a value. The
  // typed duration is still sent although the remaining-time choice hides its fields and sets
  // isResidue=1. The view choice gives isAuthorizedOperate=0.
  EXPECT_EQ(sent[0].toStdString(),
            "POST " + kAuthorize +
                "?productIds=2&productIds=1&mobile=13800000000&code=abc123&day&hour=53"
                "&isAuthorizedOperate=0&isResidue=1");
  // A success empties the ticks, puts the tree on the authorize type and syncs the devices again.
  EXPECT_TRUE(tree().state().selectedDevices.empty());
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::authorize);
  EXPECT_FALSE(requestsTo("/api/userProduct/rewShiftList").isEmpty());
  // The sync started by the success must end before the form is read, so that a reset done at its
  // end would be noticed.
  EXPECT_TRUE(waitUntil([] { return !loading(); }));
  // The form keeps its values.
  EXPECT_EQ(page->accountField()->text(), "13800000000");
}

TEST_F(DeviceAuthTest, RefusalShowsTheServersMessageAndKeepsTheSelection) {
  store({phone("1")});
  answerSync({phone("1")});
  DeviceAuth* window = open(0);
  DeviceAuthCreate* page = form(window);
  test_support::runTask(tree().selectDevices({phone("1")}, true));
  fillValid(page);
  tap(page->agreement());
  // The refusal comes as a code in the envelope with its own message, and that message is what the
  // toast must repeat.
  service.reply("POST", kAuthorize, Reply::envelope(500, nullptr, "安全码错误"));
  service.clearRequests();

  page->confirmButton()->click();
  ASSERT_TRUE(waitUntil([] { return toast() == "安全码错误"; }));
  EXPECT_TRUE(waitUntil([] { return !loading(); }));
  // These are read once the loading overlay is gone, when the confirm has finished: a refusal
  // keeps the tick for another try, starts no sync and opens no success dialog.
  EXPECT_EQ(tree().state().selectedDevices.size(), 1u);
  EXPECT_TRUE(requestsTo("/api/userProduct/rewShiftList").isEmpty());
  EXPECT_EQ(dialog(DeviceAuthSuccessDialog::tag), nullptr);
}

TEST_F(DeviceAuthTest, TabsSwitchPagesAndCloseResetsTheTree) {
  answerSync({});
  answerRecords(Json::array(), 0);
  // Set to a value other than the one expected at the end; otherwise the last check could pass
  // without any reset on closing.
  tree().setDeviceTreeType(DeviceTreeType::authorize);
  DeviceAuth* window = open(0);
  // A changed account lets the later return to this tab show whether the form was rebuilt or kept.
  type(form(window), "account", "changed");
  ASSERT_TRUE(waitUntil([&] { return !loading(); }));

  // The first tap must leave no trace. The wait of 400 ms after the second outlasts the debounce,
  // and the active page then has to be 1.
  tap(window->tabs()[2]);
  tap(window->tabs()[1]);  // debounced: only the last click counts
  advance(400ms);
  EXPECT_EQ(window->activePage(), 1);
  ASSERT_NE(window->dataSource(), nullptr);
  EXPECT_EQ(window->dataSource()->recordType(), 1);

  tap(window->tabs()[0]);
  advance(400ms);
  ASSERT_NE(form(window), nullptr);
  EXPECT_EQ(form(window)->accountField()->text(), "");  // the defaults again

  tap(window->closeButton());
  // The window is gone after this, so the pointer must not be used again and the tree's state is
  // read instead.
  EXPECT_TRUE(waitUntil([] { return dialog<DeviceAuth>(kWindow) == nullptr; }));
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::unset);
}

TEST_F(DeviceAuthTest, RecordsFetchPagesAndStartAgainOnAKeyword) {
  // Ten rows fill one page of size 10, and the total of 25 gives the table further pages to go to.
  Json records = Json::array();
  for (int i = 0; i < 10; ++i) records.push_back(record(QString::number(i)));
  answerRecords(records, 25);
  DeviceAuth* window = open(1);
  auto* page = qobject_cast<DevicesAuthRecords*>(window->pageWidget());
  ASSERT_NE(page, nullptr);
  VarnoPagedTable* table = page->frame()->table();
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 10 && !table->isLoading(); }));
  // Rows count from 0, so row 10 is the first one of the second page and must be asked for as
  // pageNum=2.
  table->goToPageWithRow(10);
  // A request is counted as soon as the service has it, before its rows are in the table. Waiting
  // for the loading state as well keeps the next step from starting in the middle of a load.
  ASSERT_TRUE(waitUntil([&] { return requestsTo(kRecords).size() == 2 && !table->isLoading(); }));
  type(page, "search", "abc");
  // The wait outlasts the delay of the search field. The count of three below then shows that
  // typing three letters caused one fetch, not one per letter.
  advance(600ms);
  ASSERT_TRUE(waitUntil([&] { return requestsTo(kRecords).size() == 3 && !table->isLoading(); }));
  const QStringList sent = requestsTo(kRecords);
  EXPECT_EQ(sent[0].toStdString(),
            "GET " + kRecords + "?type=1&status=1&filterKey=&pageNum=1&pageSize=10&sortType=3");
  EXPECT_TRUE(sent[1].contains("pageNum=2"));
  EXPECT_TRUE(sent[2].contains("filterKey=abc&pageNum=1"));
  // The new keyword also takes the table back from the second page to the first row.
  EXPECT_EQ(table->currentRowIndex(), 0);

  // The other direction: the lent-in columns, the keyword cleared by nobody but kept.
  tap(page->directionTabs()[1]);
  // Direction tab 1 is sent as type=2. The page starts at 1 again while the keyword goes along
  // unchanged.
  ASSERT_TRUE(waitUntil([&] { return requestsTo(kRecords).size() == 4; }));
  EXPECT_TRUE(requestsTo(kRecords)[3].contains("type=2&status=1&filterKey=abc&pageNum=1"));
  ASSERT_TRUE(waitUntil([&] { return page->allButton() != nullptr && !loading(); }));
  EXPECT_EQ(page->allButton()->text(), "全部归还");
}

// A page answer that a newer load overtook is not kept: a later header sort reorders the rows
// in hand, not the late answer's. (The table itself drops an overtaken answer as well.)
TEST_F(DeviceAuthTest, AnOvertakenPageIsNotKeptForALaterSort) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  service.route("GET", kRecords, [&](const fake_service::RecordedRequest& request) {
    const bool slow = request.target.find("filterKey=slow") != std::string::npos;
    if (slow) {
      std::unique_lock lock(mutex);
      // The flag as predicate covers both a release that came before this wait began and a
      // spurious wake-up. The time limit keeps the handler from blocking for ever if the release
      // never comes.
      released.wait_for(lock, 60s, [&] { return release; });
    }
    Json records = Json::array();
    // The prefix tells which query a row belongs to, s for the slow one and f for the other. The
    // rows come as 2, 1, so that an ascending sort later makes a visible change.
    for (const char* id : {"2", "1"}) records.push_back(record((slow ? "s" : "f") + QString(id)));
    return Reply::json(Json{{"code", 200}, {"msg", "ok"}, {"total", 2}, {"data", records}});
  });
  // The source is driven directly, without a table, so it has to recognise the overtaken answer by
  // itself.
  DevicesAuthRecordsDataSource source(1);
  // Starts a load as the table does; its rows land in the returned slot when it ends.
  const auto load = [&source] {
    // The slot is shared between the test and the detached coroutine, so it lives as long as
    // either needs it. An empty optional means the load is still running, which differs from a
    // load that ended with no rows.
    auto slot = std::make_shared<std::optional<RecordsPageData>>();
    auto keep = [](QCoro::Task<RecordsPageData> rows,
                   std::shared_ptr<std::optional<RecordsPageData>> into) -> QCoro::Task<void> {
      *into = co_await std::move(rows);
    };
    // The coroutine lambda captures nothing and takes its task and slot by value. They are kept in
    // the coroutine's own frame, so it can go on after this lambda has returned.
    startDetached(keep(source.getRows(0, 10), slot));
    return slot;
  };
  const auto keys = [](const std::vector<RecordRow>& rows) {
    QStringList ids;
    for (const RecordRow& row : rows) ids << record_rows::textOf(row, "id").value_or("?");
    return ids;
  };

  source.refresh({.filterKey = QStringLiteral("slow")});
  const auto late = load();
  // The slow request must have reached the service before the filter changes. Otherwise the first
  // load might not be under way yet and nothing would be overtaken.
  ASSERT_TRUE(waitUntil([&] { return requestsTo(kRecords).size() == 1; }));
  source.refresh({.filterKey = QStringLiteral("fast")});
  const auto current = load();
  ASSERT_TRUE(waitUntil([&] { return current->has_value(); }));
  EXPECT_EQ(keys((*current)->rows), QStringList({"f2", "f1"}));
  // The slow handler is still held here, so the newer load has finished while the older one is
  // open.
  EXPECT_FALSE(late->has_value());

  {
    // The flag is changed under the mutex, so the handler cannot miss the notification between
    // testing the flag and going to sleep.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  // The late answer has come back and been handled when its load ends.
  ASSERT_TRUE(waitUntil([&] { return late->has_value(); }));
  // The overtaken load still ends, but with no rows, and the rows kept by the source stay those of
  // the fast query.
  EXPECT_TRUE((*late)->rows.empty());
  EXPECT_EQ(keys(source.data()), QStringList({"f2", "f1"}));

  // Setting the sort costs no request: the two kept rows are reordered from f2, f1 to f1, f2, and
  // the count stays at 2, one slow and one fast. Had the late answer been kept, s1 and s2 would
  // appear.
  source.refresh({.sortColumn = QStringLiteral("productName")});
  const auto sorted = load();
  ASSERT_TRUE(waitUntil([&] { return sorted->has_value(); }));
  EXPECT_EQ(keys((*sorted)->rows), QStringList({"f1", "f2"}));
  EXPECT_EQ(requestsTo(kRecords).size(), 2);
}

TEST_F(DeviceAuthTest, RowsShowDurationsMasksAndStatesAndSortInHand) {
  Json records = Json::array({record("b"), record("a")});
  records[0]["createTime"] = "2025-01-01 00:00:00";
  records[0]["endTime"] = "2025-01-02 06:00:00";  // 30 hours
  // A row without this field must show an empty cell instead of a duration.
  records[1].erase("authEndTime");
  answerRecords(records, 2);
  DevicesAuthRecordsDataSource source(1);
  // The remaining times are counted from this fixed clock, 12:00 on 1 January. The end at 06:00 on
  // 2 January is 18 hours away, and the one at 12:00 on 5 January exactly 4 days.
  source.setClock([] { return QDateTime(QDate(2025, 1, 1), QTime(12, 0)); });
  // The parent and the source are declared before the page, so the page is destroyed first. A
  // child on the stack must go before its parent, which would otherwise delete it.
  QWidget parent;
  parent.resize(1200, 700);
  DevicesAuthRecords page(providers.container, source, &parent);
  parent.show();
  VarnoPagedTable* table = page.frame()->table();
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 2 && !table->isLoading(); }));

  // Finds a cell by its column key, relying on the cells of a row standing in the same order as
  // the columns. An unknown key gives a marker text, so a failure shows that the column is absent
  // rather than empty.
  auto cell = [&](int row, const char* key) {
    const auto columns = DevicesAuthRecordsDataSource::columns(1, 0);
    for (int c = 0; c < columns.size(); ++c) {
      if (columns[c].key == key) return table->rows()[row].cells[c].text;
    }
    return QString("<no column>");
  };
  // The rows appear in the order they arrived, so row 0 is record b with its 30 hours, 1 day and 6
  // hours.
  EXPECT_EQ(cell(0, "authDuration"), "1天6小时");
  EXPECT_EQ(cell(0, "authEndDuration"), "18小时");
  EXPECT_EQ(cell(0, "endDuration"), "4天");
  EXPECT_EQ(cell(1, "endDuration"), "");
  // The mask keeps the first three and the last four digits.
  EXPECT_EQ(cell(0, "authedMobile"), "138****5678");
  EXPECT_TRUE(table->rows()[0].selectable);

  const std::size_t fetched = requestsTo(kRecords).size();
  emit table->headerTapped("productName");
  // The first tap sorts ascending and brings a in front of b; the second turns the order round.
  // Waiting for the cell text makes sure the new order is in the table before the next tap.
  ASSERT_TRUE(waitUntil([&] { return cell(0, "productName") == "phonea" && !table->isLoading(); }));
  emit table->headerTapped("productName");
  ASSERT_TRUE(waitUntil([&] { return cell(0, "productName") == "phoneb" && !table->isLoading(); }));
  EXPECT_EQ(source.sort().direction, SortDirection::descending);
  EXPECT_EQ(requestsTo(kRecords).size(), fetched);  // reordered in hand
  // A new filter without a sort column drops the earlier sort.
  source.refresh({.filterKey = QString("x")});
  EXPECT_EQ(source.sort().column, std::nullopt);
}

TEST_F(DeviceAuthTest, HistoryHasNoTicksNoActionsAndItsNote) {
  // Status 3 has a text of its own, while 9 has none and must fall back to the unknown text and
  // its colour.
  answerRecords(Json::array({record("1", 3), record("2", 9)}), 2);
  DeviceAuth* window = open(2);
  auto* page = qobject_cast<DevicesAuthRecords*>(window->pageWidget());
  VarnoPagedTable* table = page->frame()->table();
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 2 && !table->isLoading(); }));
  EXPECT_FALSE(table->model()->hasCheckboxColumn());
  EXPECT_EQ(page->allButton(), nullptr);
  EXPECT_EQ(page->batchButton(), nullptr);
  QStringList headers;
  // Joined into one text, the headers are checked for their order and for missing or extra columns
  // in a single comparison.
  for (const auto& column : table->model()->columns()) headers << column.header;
  EXPECT_EQ(headers.join(","), "名称,型号,被授权者账号,被授权者ID,开始时间,结束时间,状态");
  EXPECT_EQ(table->rows()[0].cells.last().text, "到期归还");
  EXPECT_EQ(table->rows()[0].cells.last().color, QColor::fromRgb(0x5F2FF9));
  EXPECT_EQ(table->rows()[1].cells.last().text, "未知");
  EXPECT_EQ(table->rows()[1].cells.last().color, QColor::fromRgb(0xFF5614));
  auto* note = page->findChild<QLabel*>("pagerNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "提示：授权历史记录仅保存一年时间，到期自动清除");
  // The history asks for type=1 with status=-1, where the current records send status=1.
  EXPECT_TRUE(requestsTo(kRecords)[0].contains("type=1&status=-1"));
}

TEST_F(DeviceAuthTest, BatchEndUsesTheTickedRowsThenSyncsAndReloads) {
  answerRecords(Json::array({record("1"), record("2"), record("3")}), 3);
  answerSync({});
  service.reply("POST", "/api/userProduct/cancelAuthorizeBatch", Reply::envelope(200, nullptr));
  DeviceAuth* window = open(1);
  auto* page = qobject_cast<DevicesAuthRecords*>(window->pageWidget());
  VarnoPagedTable* table = page->frame()->table();
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 3 && !table->isLoading(); }));
  // Ending a batch needs at least one tick, while ending all works without one.
  EXPECT_FALSE(page->batchButton()->isEnabled());
  EXPECT_TRUE(page->allButton()->isEnabled());

  table->setSelected("1", true);
  // Started without waiting for its end, because the confirmation it opens is answered by the
  // lines below.
  startDetached(page->clearSelected());
  ASSERT_TRUE(waitUntil([] { return dialog(ClearAuthTimeConfirmationDialog::tag) != nullptr; }));
  EXPECT_EQ(dialog<ClearAuthTimeConfirmationDialog>(ClearAuthTimeConfirmationDialog::tag)
                ->options()
                .title,
            "确认取消授权");
  // Cancelling keeps the tick on row 1. That is why ticking row 3 next makes two, which the batch
  // title and the two ids in the request confirm.
  child<VarnoTextButton>(dialog(ClearAuthTimeConfirmationDialog::tag), "cancel")->click();
  ASSERT_TRUE(waitUntil([] { return dialog(ClearAuthTimeConfirmationDialog::tag) == nullptr; }));

  table->setSelected("3", true);
  EXPECT_TRUE(page->batchButton()->isEnabled());
  const std::size_t fetched = requestsTo(kRecords).size();
  startDetached(page->clearSelected());
  ASSERT_TRUE(waitUntil([] { return dialog(ClearAuthTimeConfirmationDialog::tag) != nullptr; }));
  auto* confirmation =
      dialog<ClearAuthTimeConfirmationDialog>(ClearAuthTimeConfirmationDialog::tag);
  EXPECT_EQ(confirmation->options().title, "确认批量取消授权");
  child<VarnoTextButton>(confirmation, "confirm")->click();
  // The reload is the last step, so once its request is there the ending and the device sync have
  // been recorded too. The count was taken before the confirmation and must grow by exactly one.
  ASSERT_TRUE(waitUntil([&] { return std::size_t(requestsTo(kRecords).size()) == fetched + 1; }));
  EXPECT_EQ(
      requestsTo("/api/userProduct/cancelAuthorizeBatch"),
      QStringList({"POST /api/userProduct/cancelAuthorizeBatch {\"authIds\":[\"1\",\"3\"]}"}));
  EXPECT_FALSE(requestsTo("/api/userProduct/rewShiftList").isEmpty());
  // Without this the ticks of ended records would still count for the next batch.
  EXPECT_TRUE(table->selectedKeys().isEmpty());
}

TEST_F(DeviceAuthTest, ClearTitlesFollowDirectionAndScope) {
  struct Case {
    int direction;
    bool all;
    std::size_t count;
    const char* title;
  };
  // Direction 0 cancels what was lent out and 1 gives back what was lent in. The count chooses
  // between the single and the batch title; with all set the title speaks of all, here with a
  // count of 0.
  for (const Case& c :
       {Case{0, false, 1, "确认取消授权"}, Case{0, false, 2, "确认批量取消授权"},
        Case{0, true, 0, "确认全部取消授权"}, Case{1, false, 1, "确认归还云手机"},
        Case{1, false, 3, "确认批量归还云手机"}, Case{1, true, 0, "确认归还全部云手机"}}) {
    EXPECT_EQ(ClearAuthTimeConfirmationDialog::titleFor(c.direction, c.all, c.count), c.title);
  }
  service.reply("POST", "/api/userProduct/cancelAll", Reply::envelope(500, nullptr, "不能归还"));
  // With all set the list of ids stays empty, as the request names a direction and no records.
  collect(VarnoDialog::show(
      [this] { return new ClearAuthTimeConfirmationDialog(providers.container, 1, true, {}); },
      ClearAuthTimeConfirmationDialog::tag));
  ASSERT_TRUE(waitUntil([] { return dialog(ClearAuthTimeConfirmationDialog::tag) != nullptr; }));
  child<VarnoTextButton>(dialog(ClearAuthTimeConfirmationDialog::tag), "confirm")->click();
  ASSERT_TRUE(waitUntil([] { return toast() == "不能归还"; }));
  // Direction 1 goes out as type 2, the same shift by one as on the records page.
  EXPECT_EQ(requestsTo("/api/userProduct/cancelAll"),
            QStringList({"POST /api/userProduct/cancelAll {\"type\":2}"}));
  EXPECT_NE(dialog(ClearAuthTimeConfirmationDialog::tag), nullptr);  // stays open
}

TEST_F(DeviceAuthTest, AddTimeSendsTheTypedHoursAndNeedsANonZeroValue) {
  service.reply("POST", "/api/userProduct/authorizeTime", Reply::envelope(200, nullptr));
  // The last duration is the maximum shown in the dialog: 84 hours are 3 days and 12 hours.
  auto result = collect(
      VarnoDialog::show([] { return new AddAuthTimeConfirmationDialog("r1", 30h, 18h, 84h); },
                        AddAuthTimeConfirmationDialog::tag));
  auto* box = dialog<AddAuthTimeConfirmationDialog>(AddAuthTimeConfirmationDialog::tag);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(child<QLabel>(box, "maxDuration")->text(), "3天12小时");
  type(box, "hours", "-");  // a lone minus is no number: cleared
  EXPECT_FALSE(box->confirmButton()->isEnabled());
  // A negative value takes its minus in front of the digits.
  type(box, "hours", "3");
  // A minus typed into the empty field is cleared, so the digit goes in first and the minus is
  // then put in front of it with the cursor at the start.
  QWidget* input = box->findChild<VarnoTextField*>()->input();
  QTest::keyClick(input, Qt::Key_Home);
  test_support::typeText(input, "-");
  EXPECT_TRUE(box->confirmButton()->isEnabled());
  box->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_TRUE((*result)->toBool());
  // The typed hours are sent as a signed number, and the body is an array even for a single
  // record.
  EXPECT_EQ(requestsTo("/api/userProduct/authorizeTime"),
            QStringList({"POST /api/userProduct/authorizeTime [{\"authId\":\"r1\",\"time\":-3}]"}));
}

}  // namespace
}  // namespace device_ownership_test
