// The login-event log against the loopback service: rows, paging, filters, the date range
// picker, reset and refusals.
#include <QComboBox>
#include <cstdlib>
#include <ctime>

#include "account_fixture.h"
#include "commons/detached_task.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_date_range_picker.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "screen/user/log_events_page.h"

namespace {

using namespace account_test;

// Event times arrive in UTC and are shown in the local zone, here eight hours ahead.
const bool zoneSet = [] {
  // Runs while the globals are initialised, before a test starts, and overwrites a TZ already in
  // the environment. The times expected below hold in this zone only.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  return true;
}();

// The default time is the one the row test expects as 10:30 local. Address, type and time can
// vary; mac and os are fixed.
Json event(int loginType, const char* ip, const char* time = "2024-03-01T02:30:00.000Z") {
  return {{"loginType", loginType},
          {"ipAddr", ip},
          {"mac", "AA-BB"},
          {"os", "Linux"},
          {"createTime", time}};
}

// The route set up here answers from `total` and `refuse` as they stand when a request arrives, so
// a test sets them first and then calls openPage(). From there press() drives the page and
// lastQuery() shows what it asked for.
class LoginEventsTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    open({}, QStringLiteral("13800000001"));
    // Page n of `total` events: the events numbered from (n - 1) * 10, at most ten.
    service.route(
        "GET", "/api/user/login/info/page", [this](const fake_service::RecordedRequest& request) {
          if (refuse) return Reply::json({{"code", 500}, {"msg", "busy"}});
          // Eight is the length of "pageNum=", and stoi stops at the "&" after the number.
          const auto at = request.query.find("pageNum=") + 8;
          const int pageNum = std::stoi(request.query.substr(at));
          Json data = Json::array();
          // Page 3 of 25 events runs from 20 up to min(25, 30), so it has five rows. Even numbers
          // become type 1 and odd ones type 2, and the number itself is sent as the address, which
          // lets a test tell which event a row shows.
          for (int i = (pageNum - 1) * 10; i < std::min(total, pageNum * 10); ++i) {
            data.push_back(event(i % 2 == 0 ? 1 : 2, std::to_string(i).c_str()));
          }
          return Reply::json({{"code", 200}, {"msg", "ok"}, {"total", total}, {"data", data}});
        });
  }
  void TearDown() override {
    // The page is destroyed before the base class takes down what the page was opened on.
    page.reset();
    settle();
    AccountTest::TearDown();
  }
  void openPage() {
    page = std::make_unique<LogEventsPage>();
    page->resize(1100, 700);
    page->show();
    waitForLoad();
  }
  void waitForLoad() {
    // A table that has not begun to load is not loading either, so the request count is checked
    // too. The ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_TRUE(
        waitUntil([this] { return service.requestCount() > 0 && !page->table()->isLoading(); }));
    settle();
  }
  // Clicks a button of the page and waits for the page it loads.
  void press(const QString& name) {
    // Without this an earlier request would satisfy waitForLoad() before the click had any effect.
    service.clearRequests();
    page->findChild<VarnoTextButton*>(name)->click();
    waitForLoad();
  }
  // Needs at least one recorded request, so call it after a load.
  std::string lastQuery() const { return service.requests().back().query; }
  QStringList cellsOf(int row) const {
    QStringList cells;
    for (const PagedTableCell& cell : page->table()->rows().at(row).cells) cells << cell.text;
    return cells;
  }
  // Picks the days in the date-range picker and confirms (none: cancels it).
  void pickDates(const QList<QDate>& days, bool confirm = true) {
    // Started without waiting for it, since the picker has to be operated by the lines below
    // before the choice can be complete.
    startDetached(page->chooseDates());
    settle();
    auto* picker = dialog<VarnoDateRangePicker>(VarnoDateRangePicker::tag);
    ASSERT_NE(picker, nullptr);
    for (const QDate& day : days) picker->pick(day);
    button(picker, confirm ? "confirm" : "cancel")->click();
    advance(1s);
    settle();
  }

  int total = 3;
  bool refuse = false;
  std::unique_ptr<LogEventsPage> page;
};

TEST_F(LoginEventsTest, RowsShowEventTypesAndLocalTimes) {
  openPage();
  // A filter that is not set is sent as its bare name, without "=".
  EXPECT_EQ(lastQuery(), "pageNum=1&pageSize=10&loginType&ipAddr&os&mac&startTime&endTime");
  ASSERT_EQ(page->table()->rows().size(), 3);
  // Event 0 is even, hence type 1, and 02:30 UTC plus eight hours is 10:30.
  EXPECT_EQ(cellsOf(0), QStringList({"登录", "0", "AA-BB", "Linux", "2024-03-01 10:30:00"}));
  EXPECT_EQ(cellsOf(1).first(), "登出");
  QStringList titles;
  for (const auto& [key, title] : logEventsFieldsMap) titles << title;
  EXPECT_EQ(titles, QStringList({"事件类型", "IP地址", "Mac地址", "操作系统", "操作时间"}));
}

TEST_F(LoginEventsTest, TwentyFiveEventsMakeThreePages) {
  total = 25;
  openPage();
  press("lastPage");
  // 21 characters cover exactly the page number and the page size.
  EXPECT_EQ(lastQuery().substr(0, 21), "pageNum=3&pageSize=10");
  ASSERT_EQ(page->table()->rows().size(), 5);
  EXPECT_EQ(cellsOf(0).at(1), "20");
  // The label counts from 1, while the events are numbered from 0: events 20 to 24 read as 21-25.
  EXPECT_EQ(page->findChild<QLabel*>("pageRange")->text(), "21-25 / 25");
  press("previousPage");
  EXPECT_EQ(lastQuery().substr(0, 9), "pageNum=2");
  EXPECT_EQ(page->table()->rows().size(), 10);
}

TEST_F(LoginEventsTest, FiltersApplyOnSearchOnly) {
  openPage();
  // Drops the request of the opening load, so that the count below covers the edits alone.
  service.clearRequests();
  type(page.get(), "ipAddr", "10.0.0.1");
  type(page.get(), "os", "Win");
  auto* types = page->findChild<QComboBox*>("loginType");
  // Setting the index in code does not emit activated(), which Qt keeps for a choice by the user,
  // so the test emits it itself.
  types->setCurrentIndex(2);
  emit types->activated(2);
  pickDates({QDate(2024, 3, 1), QDate(2024, 3, 9)});
  EXPECT_EQ(page->dateText(), "2024-3-1 至 2024-3-9");
  EXPECT_EQ(service.requestCount(), 0u);  // editing alone asks nothing

  press("search");
  EXPECT_EQ(lastQuery(),
            "pageNum=1&pageSize=10&loginType=2&ipAddr=10.0.0.1&os=Win&mac&startTime=2024-3-1&"
            "endTime=2024-3-9");

  // A cancelled picker changes nothing; a single day leaves the end unset.
  pickDates({QDate(2024, 4, 2)}, false);
  EXPECT_EQ(page->dateText(), "2024-3-1 至 2024-3-9");
  pickDates({QDate(2024, 4, 2)});
  EXPECT_EQ(page->dateText(), "2024-4-2 至 ");
  EXPECT_EQ(page->findChild<QLabel*>("datesText")->text(), "2024-4-2 至 ");

  press("reset");
  EXPECT_EQ(lastQuery(), "pageNum=1&pageSize=10&loginType&ipAddr&os&mac&startTime&endTime");
  EXPECT_EQ(page->findChild<NormalVarnoTextField*>("ipAddr")->text(), "");
  // With no dates the label shows its prompt instead of an empty range.
  EXPECT_EQ(page->findChild<QLabel*>("datesText")->text(), "请选择操作开始时间");
  EXPECT_EQ(types->currentIndex(), 0);
}

TEST_F(LoginEventsTest, SearchFromALaterPageReturnsToTheFirst) {
  total = 25;
  openPage();
  press("nextPage");
  // The index is that of the page's first row, so page 2 starts at 10.
  EXPECT_EQ(page->table()->currentRowIndex(), 10);
  press("search");
  EXPECT_EQ(page->table()->currentRowIndex(), 0);
  EXPECT_EQ(lastQuery().substr(0, 9), "pageNum=1");
}

TEST_F(LoginEventsTest, RefusalShowsTheToastAndAnEmptyTable) {
  refuse = true;
  openPage();
  // The toast has the page's own text, not the "busy" of the reply.
  EXPECT_EQ(toast(), "获取登录数据失败");
  EXPECT_TRUE(page->table()->rows().isEmpty());
  EXPECT_TRUE(page->table()->isShowingEmpty());
}

}  // namespace
