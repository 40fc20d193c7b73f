// The transfer window: its form over the real dialog tree state and device table, the transfer
// records and the phones of one transfer over the fake service.

#include <QLabel>

#include "commons/widgets/varno_checkbox.h"
#include "device_ownership_fixture.h"
#include "provider/device_dialog_builders.h"
#include "screen/device/device_ownership_dialogs.h"
#include "screen/device/records/form_widgets.h"
#include "screen/device/records/record_page_table.h"
#include "screen/device/transfer/device_empower.h"
#include "screen/device/transfer/device_transfer.h"
#include "screen/device/transfer/devices_transfer_confirmation_dialogs.h"
#include "screen/device/transfer/devices_transfer_detail_dialog.h"
#include "screen/device/transfer/devices_transfer_records.h"
#include "screen/device/transfer/devices_transfer_records_data_source.h"

namespace device_ownership_test {
namespace {

const std::string kShift = "/api/userProduct/shift";
const std::string kShiftPage = "/api/userProduct/shift/page";
const std::string kDetail = "/api/userProduct/shift/detail/page";
const QString kTransferWindow = QStringLiteral("deviceTransfer");
const QString kReset = QStringLiteral("deviceTransferResetConfirmationDialog");
const QString kAgreement = QStringLiteral("DevicesTransferConfirmationDialog");

class DeviceTransferTest : public OwnershipTest {
 protected:
  // Opens the window through the registered builder, as the program's own callers of
  // `builders.show` would, with the page number wrapped in a std::any. Page 0 holds the form and
  // page 1 the records. A window that never opens fails the expectation but still returns, and the
  // pointer is then null.
  DeviceTransfer* open(int page) {
    auto& builders = providers.container.read<DeviceDialogBuilders>();
    registerDeviceOwnershipDialogs(builders, providers.container);
    collect(builders.show(kTransferWindow, std::any{page}));
    EXPECT_TRUE(waitUntil([] { return dialog<DeviceTransfer>(kTransferWindow) != nullptr; }));
    EXPECT_TRUE(waitUntil([] { return !loading(); }));  // the tree's sync on the form page
    return dialog<DeviceTransfer>(kTransferWindow);
  }
  // Null when the window shows another page than the form, since qobject_cast checks the real
  // type.
  DeviceEmpower* form(DeviceTransfer* window) {
    return qobject_cast<DeviceEmpower*>(window->pageWidget());
  }
  // Answers the open confirmation under `tag` with its "confirm" or "cancel" button.
  void answer(const QString& tag, const char* button) {
    // Waits for the dialog to open and, after the click, to be gone, so a later call with the same
    // tag cannot find the old one. A failed ASSERT leaves just this helper; the test that called
    // it goes on.
    ASSERT_TRUE(waitUntil([&] { return dialog(tag) != nullptr; }));
    child<VarnoTextButton>(dialog(tag), button)->click();
    ASSERT_TRUE(waitUntil([&] { return dialog(tag) == nullptr; }));
  }
  // `phone` does not set the IP binding, so a plain phone and a bound one differ in this field
  // alone.
  static Device bound(const QString& id) {
    Device device = phone(id);
    device.isBindIp = 1;
    return device;
  }
};

TEST_F(DeviceTransferTest, IpBoxFollowsTheTickedPhonesAndKeepsItsValue) {
  store({phone("1"), bound("2")});
  answerSync({phone("1"), bound("2")});
  DeviceTransfer* window = open(0);
  DeviceEmpower* page = form(window);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->ipChoice()->isVisibleTo(page));
  test_support::runTask(tree().selectDevices({phone("1")}, true));
  EXPECT_FALSE(page->ipChoice()->isVisibleTo(page));
  EXPECT_EQ(*page->request({"1"}).ipTransfer, 1);  // hidden, still on

  test_support::runTask(tree().selectDevices({bound("2")}, true));
  EXPECT_TRUE(page->ipChoice()->isVisibleTo(page));
  // This tap unticks the box while it can be seen. Unticking phone 2 then hides it, and the
  // request must carry the 0 chosen here instead of going back to the 1 it held while hidden
  // before.
  tap(page->ipChoice());
  test_support::runTask(tree().selectDevices({bound("2")}, false));
  EXPECT_FALSE(page->ipChoice()->isVisibleTo(page));
  EXPECT_EQ(*page->request({"1"}).ipTransfer, 0);  // unticked while shown
}

// The box takes its value from the answer and not from the tap: confirming turns it on, and
// cancelling a second question turns it off. Both results are waited for, because they may reach
// the form after the dialog has closed.
TEST_F(DeviceTransferTest, ResetBoxFollowsTheConfirmation) {
  answerSync({});
  DeviceTransfer* window = open(0);
  DeviceEmpower* page = form(window);
  tap(page->resetChoice());
  answer(kReset, "confirm");
  EXPECT_TRUE(waitUntil([&] { return page->reset(); }));
  tap(page->resetChoice());  // ticked: asked again, and cancelling unticks
  answer(kReset, "cancel");
  EXPECT_TRUE(waitUntil([&] { return !page->reset(); }));
  EXPECT_FALSE(page->resetChoice()->value());
}

TEST_F(DeviceTransferTest, ButtonNeedsOnlyTheTwoFieldsAndNoPhoneStopsIt) {
  answerSync({});
  DeviceTransfer* window = open(0);
  DeviceEmpower* page = form(window);
  EXPECT_FALSE(page->confirmButton()->isEnabled());
  type(page, "account", "u1");
  EXPECT_FALSE(page->confirmButton()->isEnabled());
  type(page, "securityCode", "abc123");
  EXPECT_TRUE(page->confirmButton()->isEnabled());  // the agreement is asked later
  // Opening the window made the sync's requests; they are dropped so that what follows belongs to
  // the click.
  service.clearRequests();
  page->confirmButton()->click();
  // The notice shows that the click has been dealt with. Checked before it, the two empty lists
  // below would prove nothing.
  EXPECT_TRUE(waitUntil([] { return notice() == "请选择转移设备"; }));
  EXPECT_TRUE(tags().filter(kAgreement).isEmpty());
  EXPECT_TRUE(requestsTo(kShift).isEmpty());
}

TEST_F(DeviceTransferTest, AgreeingInTheDialogTransfersAndEmptiesTheTree) {
  store({phone("1"), bound("2")});
  answerSync({phone("1"), bound("2")});
  DeviceTransfer* window = open(0);
  DeviceEmpower* page = form(window);
  // Phone 2 is ticked before phone 1, and the request below lists "2","1": the ids go out in the
  // order of ticking, not sorted by id or by place in the table.
  test_support::runTask(tree().selectDevices({bound("2"), phone("1")}, true));
  type(page, "account", "13800000000");
  type(page, "securityCode", "abc123");
  service.reply("POST", kShift, Reply::envelope(200, nullptr));
  // This must come after `open`, whose own sync still needs the two phones, and before the click,
  // which leads to the next sync.
  answerSync({});  // the phones are gone after the transfer
  service.clearRequests();

  page->confirmButton()->click();
  answer(kAgreement, "confirm");
  ASSERT_TRUE(waitUntil([] { return toast() == "转移成功"; }));
  // The body is compared as text, so the order of its fields and the null count too. `reset` is 0
  // because that box was never tapped, and `ipTransfer` is 1 because the IP box kept its starting
  // value.
  EXPECT_EQ(requestsTo(kShift),
            QStringList({"POST /api/userProduct/shift {\"upIds\":[\"2\",\"1\"],\"mobile\":"
                         "\"13800000000\",\"reset\":0,\"codeMobile\":null,\"code\":\"abc123\","
                         "\"codeType\":1,\"ipTransfer\":1}"}));
  EXPECT_FALSE(page->agreement()->value());  // agreeing there does not tick the form's box
  EXPECT_TRUE(tree().state().selectedDevices.empty());
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::transfer);
  EXPECT_TRUE(waitUntil([] { return !loading(); }));

  // Declining sends nothing.
  test_support::runTask(tree().selectDevices({phone("1")}, true));
  service.clearRequests();
  page->confirmButton()->click();
  answer(kAgreement, "cancel");
  // A request that must not come gives nothing to wait for, so time is moved on before the check
  // to let a wrong one show itself.
  advance(200ms);
  EXPECT_TRUE(requestsTo(kShift).isEmpty());
}

TEST_F(DeviceTransferTest, RecordsShowCountsAndOpenThePhonesOfATransfer) {
  Json records = Json::array({{{"id", "t1"},
                               {"shiftNo", "S001"},
                               {"cloudCount", 3},
                               {"shiftMobile", "13812345678"},
                               {"shiftUserId", "u9"},
                               {"createTime", "2025-02-03T04:05:06.000+0800"}}});
  service.reply("GET", kShiftPage,
                Reply::json({{"code", 200}, {"msg", "ok"}, {"total", 1}, {"data", records}}));
  // Page 1 of the phones, then page 2 with one phone.
  service.route("GET", kDetail, [](const fake_service::RecordedRequest& request) {
    // The answer depends on the page number and ignores the page size. The search would match
    // "pageNum=10" as well, which three phones never reach. A total of 3 against two rows tells
    // the table that a second page exists.
    Json phones = Json::array();
    if (request.query.find("pageNum=1") != std::string::npos) {
      phones.push_back({{"id", "p1"}, {"upName", "b"}, {"upCode", "C1"}, {"upIcon", "  "}});
      phones.push_back({{"id", "p2"}, {"upName", "a"}, {"upCode", "C2"}});
    } else {
      phones.push_back({{"id", "p3"}, {"upName", "c"}, {"upCode", "C3"}});
    }
    return Reply::json({{"code", 200}, {"msg", "ok"}, {"total", 3}, {"data", phones}});
  });
  DeviceTransfer* window = open(1);
  auto* page = qobject_cast<DevicesTransferRecords*>(window->pageWidget());
  ASSERT_NE(page, nullptr);
  VarnoPagedTable* table = page->frame()->table();
  // Both conditions are needed: the rows must be there and the fetch over before the cells are
  // read.
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 1 && !table->isLoading(); }));
  const auto& cells = table->rows()[0].cells;
  EXPECT_EQ(cells[0].text, "S001");
  EXPECT_EQ(cells[1].text, "3台");
  // The four middle digits are covered: 138 1234 5678 becomes 138****5678.
  EXPECT_EQ(cells[2].text, "138****5678");
  // The time keeps the hour it was sent with and loses its milliseconds and zone offset.
  EXPECT_EQ(cells[4].text, "2025-02-03 04:05:06");
  EXPECT_EQ(requestsTo(kShiftPage)[0].toStdString(),
            "GET " + kShiftPage + "?filterKey=&pageNum=1&pageSize=10&sortType=3");

  auto* count = table->findChild<QLabel*>("cloudCount");
  ASSERT_NE(count, nullptr);
  tap(count);
  ASSERT_TRUE(waitUntil([] { return dialog(DevicesTransferDetailDialog::tag) != nullptr; }));
  auto* detail = dialog<DevicesTransferDetailDialog>(DevicesTransferDetailDialog::tag);
  VarnoPagedTable* phones = detail->frame()->table();
  phones->setRowsPerPage(20);
  // Two rows a page split the three phones into a full first page and a second page of one.
  phones->setRowsPerPage(2);
  ASSERT_TRUE(waitUntil([&] { return phones->rows().size() == 2 && !phones->isLoading(); }));
  // Reads the rows anew at each call, so the same helper can be polled inside the waits below.
  auto column = [&](int c) {
    QStringList texts;
    for (const auto& row : phones->rows()) texts << row.cells[c].text;
    return texts.join(",");
  };
  EXPECT_EQ(column(0), "1,2");
  EXPECT_EQ(column(1), "b,a");
  // A blank icon shows the name alone.
  EXPECT_FALSE(bool(phones->rows()[0].cells[1].widget));

  // Counted before the sort and compared after it: a header tap puts the rows in hand in a new
  // order and asks the server for nothing.
  const std::size_t fetched = requestsTo(kDetail).size();
  emit phones->headerTapped("upName");
  ASSERT_TRUE(waitUntil([&] { return column(1) == "a,b" && !phones->isLoading(); }));
  EXPECT_EQ(column(0), "1,2");  // numbered again in the new order
  EXPECT_EQ(requestsTo(kDetail).size(), fetched);

  // Rows are counted from 0 across the pages. At two a page, rows 0 and 1 fill the first, so row 2
  // opens the second.
  phones->goToPageWithRow(2);
  ASSERT_TRUE(waitUntil([&] { return column(1) == "c" && !phones->isLoading(); }));
  // The numbering starts over on each page, so the third phone is 1 and not 3.
  EXPECT_EQ(column(0), "1");
  EXPECT_TRUE(requestsTo(kDetail).last().contains("cloudShiftId=t1&pageNum=2&pageSize=2"));
  EXPECT_EQ(detail->dataSource()->sort().column, std::nullopt);  // a page move drops the sort
}

TEST_F(DeviceTransferTest, FailedFetchShowsTheErrorViewAndItsRetryDropsTheSort) {
  service.reply("GET", kShiftPage, Reply::envelope(500, nullptr, "服务繁忙"));
  DeviceTransfer* window = open(1);
  auto* page = qobject_cast<DevicesTransferRecords*>(window->pageWidget());
  VarnoPagedTable* table = page->frame()->table();
  EXPECT_TRUE(waitUntil([&] { return table->isShowingError(); }));

  // Rows sorted in hand; a reload then fails; "点击重试" fetches anew without the sort.
  const Json records = Json::array({{{"id", "t1"}, {"shiftNo", "S2"}, {"cloudCount", 1}},
                                    {{"id", "t2"}, {"shiftNo", "S1"}, {"cloudCount", 1}}});
  service.reply("GET", kShiftPage,
                Reply::json({{"code", 200}, {"msg", "ok"}, {"total", 2}, {"data", records}}));
  table->reload();
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 2 && !table->isLoading(); }));
  emit table->headerTapped("shiftNo");
  // The server sends S2 (t1) before S1 (t2); sorted upwards by number, t2 comes first. Seeing t2
  // on top therefore proves the sort, and t1 on top at the end proves that it was dropped.
  ASSERT_TRUE(waitUntil([&] { return table->rows()[0].key == "t2" && !table->isLoading(); }));
  // Makes sure a sort is really held before the failure; without one the check for no sort after
  // the retry would pass for nothing.
  ASSERT_EQ(window->dataSource()->sort().column, QString("shiftNo"));
  service.reply("GET", kShiftPage, Reply::envelope(500, nullptr, "服务繁忙"));
  table->reload();
  ASSERT_TRUE(waitUntil([&] { return table->isShowingError(); }));
  service.reply("GET", kShiftPage,
                Reply::json({{"code", 200}, {"msg", "ok"}, {"total", 2}, {"data", records}}));
  // Taken after the failed reload, so the retry alone has to account for the one further request.
  const std::size_t fetched = requestsTo(kShiftPage).size();
  tap(table->retryButton());
  ASSERT_TRUE(waitUntil([&] { return table->rows().size() == 2 && !table->isLoading(); }));
  EXPECT_EQ(window->dataSource()->sort().column, std::nullopt);
  EXPECT_EQ(table->rows()[0].key, "t1");  // the server's order
  EXPECT_EQ(requestsTo(kShiftPage).size(), fetched + 1);
}

}  // namespace
}  // namespace device_ownership_test
