// Redemption of exchange codes and the redemption history: the requests as sent, the captcha
// rules on the hand-driven clock, and sorting the page in hand without asking the server.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "commons/network/app_exception.h"
#include "commons/widgets/page_view.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_local_captcha.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "provider/device_exchange.h"
#include "provider/exchange_history_data_source.h"
#include "purchase_test_support.h"
#include "screen/purchase/page/exchange/exchange_device.h"
#include "screen/purchase/page/exchange/exchange_history.h"
#include "screen/purchase/page/exchange/exchange_new.h"
#include "screen/purchase/page/exchange/exchange_renew.h"

namespace {

using namespace purchase_test;

// Used both to stub the route and to spell the expected request line.
const std::string historyPath = "/api/productCode/list";

// The server's order is B-2, A-1, C-3, while sorting by codeNo gives A-1, C-3, B-2 and sorting by
// exchangeCode gives A-1, B-2, C-3. The three differ, so a wrong sort or no sort shows. The last
// record also carries a UTC time and an unknown type for the cell test.
Json records() {
  return Json::array({
      {{"exchangeCode", "B-2"},
       {"goodsName", "月卡"},
       {"codeNo", 30},
       {"exchangeTime", "2024-03-01 10:00:00"},
       {"exchangeType", 0}},
      {{"exchangeCode", "A-1"},
       {"goodsName", "季卡"},
       {"codeNo", 10},
       {"exchangeTime", "2024-02-01 10:00:00"},
       {"exchangeType", 1}},
      {{"exchangeCode", "C-3"},
       {"goodsName", "年卡"},
       {"codeNo", 20},
       {"exchangeTime", "2024-01-01T02:00:00.000Z"},
       {"exchangeType", 7}},
  });
}

// Values are compared as JSON text, so a string keeps its quotes and a number has none: "B-2"
// against 30. Each row must have the key, because a lookup in a const object cannot add it.
QStringList column(const std::vector<Json>& rows, const char* key) {
  QStringList values;
  for (const Json& row : rows) values << QString::fromStdString(row[key].dump());
  return values;
}

class ExchangeHistoryTest : public PurchaseTest {
 protected:
  // The source belongs to the notifier in the container. Each call reaches the same object, so its
  // sort and the rows in hand carry over from one step of a test to the next.
  ExchangeHistoryDataSource& source() {
    return container->read<DeviceExchangeNotifier>().historyDataSource();
  }
  ExchangeHistoryRows rows(int start, int count) {
    std::optional<ExchangeHistoryRows> result;
    // The lambda captures nothing and takes everything as parameters, because a coroutine copies
    // its parameters into its frame while captures would stay in the lambda object. If the load
    // throws, run passes the exception on before the empty result is read.
    auto collect = [](QCoro::Task<ExchangeHistoryRows> task,
                      std::optional<ExchangeHistoryRows>* out) -> QCoro::Task<void> {
      *out = co_await std::move(task);
    };
    run(collect(source().getRows(start, count), &result));
    return *result;
  }
};

TEST_F(ExchangeHistoryTest, PagesComeFromTheServerAndSortsFromTheRowsInHand) {
  service.reply("GET", historyPath,
                fake_service::Reply::json(Json{{"code", 200}, {"total", 23}, {"data", records()}}));
  int requested = 0;
  QObject::connect(&source(), &ExchangeHistoryDataSource::rowsRequested, [&] { ++requested; });

  // Rows are asked for by offset and the server by page: start 20 with 10 per page is page 20 / 10
  // + 1 = 3.
  ExchangeHistoryRows page = rows(20, 10);
  EXPECT_EQ(received(), std::vector<std::string>{"GET " + historyPath + "?pageNum=3&pageSize=10"});
  // The total is the server's count of all records, not the three rows of this page.
  EXPECT_EQ(page.total, 23);
  EXPECT_EQ(column(page.rows, "exchangeCode"), (QStringList{"\"B-2\"", "\"A-1\"", "\"C-3\""}));

  // The same header three times: ascending, descending, ascending, no request to the server.
  const std::vector<QStringList> orders{{"10", "20", "30"}, {"30", "20", "10"}, {"10", "20", "30"}};
  for (const QStringList& order : orders) {
    // Naming the column already sorted by flips its direction. The rows asked for next come from
    // the page in hand, in the new order.
    source().refresh(false, QStringLiteral("codeNo"));
    EXPECT_EQ(column(rows(20, 10).rows, "codeNo"), order);
  }
  EXPECT_EQ(requested, 3);
  // Another header sorts by it ascending.
  source().refresh(false, QStringLiteral("exchangeCode"));
  // The sort by codeNo had ended ascending, so merely flipping the direction would make this one
  // descending. A new column must begin ascending.
  EXPECT_EQ(source().sortAscending(), true);
  EXPECT_EQ(column(rows(20, 10).rows, "exchangeCode"),
            (QStringList{"\"A-1\"", "\"B-2\"", "\"C-3\""}));
  // Five sorted reads later the journal still holds the first request alone.
  EXPECT_EQ(received().size(), 1u);

  // Dropping the sort reloads; none again reloads only when forced.
  source().refresh(false);
  // Three taps on codeNo, one on exchangeCode and this removal of the sort make five signals.
  EXPECT_EQ(requested, 5);
  EXPECT_EQ(source().sortColumn(), std::nullopt);
  source().refresh(false);
  EXPECT_EQ(requested, 5);
  source().refresh(true);
  EXPECT_EQ(requested, 6);
}

TEST_F(ExchangeHistoryTest, RecordsWithoutTheKeyStayWhereTheyAre) {
  service.reply(
      "GET", historyPath,
      fake_service::Reply::json(Json{
          {"code", 200},
          {"total", 4},
          {"data",
           Json::array({{{"codeNo", 3}}, {{"other", 1}}, {{"codeNo", 1}}, {{"codeNo", 2}}})}}));
  // Loads the page first, because sorting works on the rows already in hand.
  rows(0, 10);
  source().refresh(false, QStringLiteral("codeNo"));
  const ExchangeHistoryRows sorted = rows(0, 10);
  ASSERT_EQ(sorted.rows.size(), 4u);
  // The row without codeNo was second and must still be second, while the rows around it are
  // sorted by 3, 1 and 2.
  EXPECT_EQ(sorted.rows[1], (Json{{"other", 1}}));
}

TEST_F(ExchangeHistoryTest, RefusalsFailTheLoadAndOddDataGivesNoRows) {
  service.reply("GET", historyPath,
                fake_service::Reply::json(Json{{"code", 500}, {"msg", "系统繁忙"}}));
  try {
    rows(0, 10);
    // Reached only if the load did not throw; without it a swallowed refusal would pass unnoticed.
    ADD_FAILURE() << "a refusal must fail the load";
  } catch (const AppException& failure) {
    EXPECT_EQ(failure.code(), 500);
    EXPECT_EQ(failure.msg(), QStringLiteral("系统繁忙"));
  }
  // The loading flag must be cleared on the failing path too, or the table would appear to load
  // for ever.
  EXPECT_FALSE(source().isLoading());
  service.reply("GET", historyPath,
                fake_service::Reply::json(Json{{"code", 200}, {"total", 8}, {"data", {{"a", 1}}}}));
  // Here data is an object and not an array. The total is still taken over, and the rows come out
  // empty without an error.
  const ExchangeHistoryRows odd = rows(0, 10);
  EXPECT_EQ(odd.total, 8);
  EXPECT_TRUE(odd.rows.empty());
}

TEST(ExchangeHistoryCellsTest, TypesTimesAndMissingValues) {
  const QList<PagedTableCell> cells = exchangeHistoryCells(records()[2]);
  ASSERT_EQ(cells.size(), 5);
  EXPECT_EQ(cells[0].text, QStringLiteral("C-3"));
  EXPECT_TRUE(cells[0].bold);
  EXPECT_EQ(cells[2].text, QStringLiteral("20"));
  const QDateTime utc(QDate(2024, 1, 1), QTime(2, 0), Qt::UTC);
  // The stored time is UTC and is shown in local time. The expected text is converted the same
  // way, so the test holds in any time zone.
  EXPECT_EQ(cells[3].text, utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  EXPECT_EQ(cells[4].text, QStringLiteral("未知"));
  EXPECT_EQ(exchangeHistoryCells(records()[0])[4].text, QStringLiteral("新购"));
  EXPECT_EQ(exchangeHistoryCells(records()[1])[4].text, QStringLiteral("续费"));
  // A time without a zone is shown as it came, with no conversion.
  EXPECT_EQ(exchangeHistoryCells(records()[0])[3].text, QStringLiteral("2024-03-01 10:00:00"));
  // Covers a missing code, a null name and a time that cannot be parsed: the first two become
  // empty texts and the last is shown unchanged.
  const QList<PagedTableCell> bare =
      exchangeHistoryCells(Json{{"goodsName", nullptr}, {"exchangeTime", "soon"}});
  EXPECT_EQ(bare[0].text, QString());
  EXPECT_EQ(bare[1].text, QString());
  EXPECT_EQ(bare[3].text, QStringLiteral("soon"));
}

TEST_F(ExchangeHistoryTest, EnteringTheHistoryTabReloadsItOnce) {
  service.reply("GET", historyPath,
                fake_service::Reply::json(Json{{"code", 200}, {"total", 3}, {"data", records()}}));
  auto* page = new ExchangeDevice(*container, host.get());
  page->resize(1100, 800);
  page->show();
  DeviceExchangeNotifier& notifier = container->read<DeviceExchangeNotifier>();
  // The switch is started but not awaited yet, so that the hand-driven clock can move on while it
  // is under way. Only then does run wait for its end.
  auto toHistory = notifier.switchActivePage(2);
  advance(500ms);
  run(std::move(toHistory));
  auto* history = qobject_cast<ExchangeHistory*>(page->pages()->pageWidget(2));
  ASSERT_NE(history, nullptr);
  waitUntil(
      [history] { return !history->table()->isLoading() && history->table()->rowCount() == 3; },
      "the history");
  // The table can hold its rows while the source is still loading, so the count below is taken
  // only once the source is idle too.
  waitUntil([this] { return !source().isLoading(); }, "the reload");
  const std::size_t loads = received().size();
  // The exact number is left open; it serves as the baseline that the later steps must not raise.
  EXPECT_GE(loads, 1u);
  // The tab already shown: nothing more.
  run(notifier.switchActivePage(2));
  settle();
  EXPECT_EQ(received().size(), loads);
  EXPECT_EQ(history->table()->rows().size(), 3);
  EXPECT_EQ(history->table()->rows()[1].cells[0].text, QStringLiteral("A-1"));
  // A header tap sorts without a request.
  emit history->table()->headerTapped(QStringLiteral("codeNo"));
  waitUntil([history] { return !history->table()->isLoading(); }, "the sort");
  // A-1 has the lowest codeNo, 10, so it comes first after the ascending sort.
  EXPECT_EQ(history->table()->rows()[0].cells[0].text, QStringLiteral("A-1"));
  EXPECT_EQ(received().size(), loads);
  // Out-of-range indexes keep the sub-page.
  run(notifier.switchActivePage(5));
  EXPECT_EQ(notifier.state().index, 2);
}

class ExchangeCodesTest : public PurchaseTest {
 protected:
  // Creates either exchange page under the shared host, which as its Qt parent owns it, and lets
  // it settle so that the captcha and fields are ready to use.
  template <class Page>
  Page* open() {
    auto* page = new Page(*container, host.get());
    page->resize(1000, 700);
    page->show();
    settle();
    return page;
  }
  // Clears the old text first and then types key by key, so the input passes through the line edit
  // as it would from a keyboard.
  static void typeCaptcha(NormalVarnoTextField* field, const QString& text) {
    field->input()->clear();
    QTest::keyClicks(field->input(), text);
  }
};

TEST_F(ExchangeCodesTest, NewPhonesTakeOneToAHundredCodesBehindTheCaptcha) {
  auto* page = open<ExchangeNew>();
  routeEnvelope("POST", "/api/productCode/exchangeBuy", 200, nullptr);
  const QString code = page->captcha()->code();
  ASSERT_EQ(code.size(), 4);

  // Blank lines do not count; 101 codes are too many.
  QStringList many;
  // Yields qxb0 to qxb100, one more than allowed. The captcha typed below is correct, so the
  // number of codes alone can cause the refusal, and nothing may be sent.
  for (int i = 0; i < 101; ++i) many << QStringLiteral("qxb%1").arg(i);
  page->codesField()->setPlainText(many.join('\n') + QStringLiteral("\n   \n\n"));
  typeCaptcha(page->captchaField(), code);
  run(page->_submit());
  EXPECT_EQ(drainToasts(), QStringList{"单次兑换1-100个"});
  EXPECT_TRUE(received().empty());

  // A wrong captcha.
  page->codesField()->setPlainText(QStringLiteral("qxb1"));
  typeCaptcha(page->captchaField(), QStringLiteral("zzzz"));
  run(page->_submit());
  EXPECT_EQ(drainToasts(), QStringList{"验证码错误"});
  EXPECT_TRUE(received().empty());

  // 100 codes, one with spaces around it, and the captcha typed in lower case.
  many.removeLast();
  many[1] = QStringLiteral("  qxb1  ");
  // Exactly 100 codes followed by blank lines must pass, which proves that blank lines are left
  // out of the count.
  page->codesField()->setPlainText(many.join('\n') + QStringLiteral("\n \n"));
  // The captcha is read afresh in case the refusals changed it. A leading space and lower case
  // must both be accepted.
  typeCaptcha(page->captchaField(), QStringLiteral(" ") + page->captcha()->code().toLower());
  // The task runs up to its first wait as soon as it is called, so the loading text can be checked
  // before run finishes it.
  auto submit = page->_submit();
  EXPECT_EQ(loadingText(), QStringLiteral("正在兑换..."));
  run(std::move(submit));
  Json sent = Json::array();
  // The expected body uses the lines as typed: the second code is sent with its surrounding
  // spaces, not trimmed.
  for (const QString& line : many) sent.push_back(line.toStdString());
  EXPECT_EQ(received(),
            std::vector<std::string>{"POST /api/productCode/exchangeBuy " + sent.dump()});
  EXPECT_EQ(drainToasts(), QStringList{"兑换成功"});
  EXPECT_TRUE(page->codesField()->toPlainText().isEmpty());
  EXPECT_TRUE(page->captchaField()->text().isEmpty());
  EXPECT_NE(page->captcha()->code(), code);  // a new captcha (the odds of the same are tiny)
  EXPECT_EQ(loadingText(), std::nullopt);
  // The success emptied the form, and no codes at all are refused with the same message as too
  // many.
  run(page->_submit());
  EXPECT_EQ(drainToasts(), QStringList{"单次兑换1-100个"});
}

TEST_F(ExchangeCodesTest, AnExpiredCaptchaAndRefusalsKeepTheForm) {
  auto* page = open<ExchangeNew>();
  page->codesField()->setPlainText(QStringLiteral("qxb1"));
  typeCaptcha(page->captchaField(), page->captcha()->code());
  // The right code was typed, but after 601 seconds it is refused like a wrong one, so its age is
  // checked as well as its text.
  advance(601s);
  run(page->_submit());
  EXPECT_EQ(drainToasts(), QStringList{"验证码错误"});

  page->captchaController()->refresh();
  const QString code = page->captcha()->code();
  typeCaptcha(page->captchaField(), code);
  struct Case {
    std::function<void()> answer;
    QString toast;
  };
  // A refusal in the answer's body adds its message to the toast, while an HTTP error gives the
  // bare text. Both run with the same captcha, which therefore has to survive the first refusal.
  const std::vector<Case> cases{
      {[&] {
         route("POST", "/api/productCode/exchangeBuy", Json{{"code", 400}, {"msg", "兑换码无效"}});
       },
       "兑换失败：兑换码无效"},
      {[&] {
         service.reply("POST", "/api/productCode/exchangeBuy",
                       fake_service::Reply::json(Json::object(), 500));
       },
       "兑换失败"},
  };
  for (const Case& c : cases) {
    c.answer();
    run(page->_submit());
    EXPECT_EQ(drainToasts(), QStringList{c.toast});
    EXPECT_EQ(page->codesField()->toPlainText(), QStringLiteral("qxb1"));
    EXPECT_EQ(page->captcha()->code(), code);
  }
}

TEST_F(ExchangeCodesTest, RenewalRedeemsOneCodeForTheFirstTickedPhone) {
  auto* page = open<ExchangeRenew>();
  EXPECT_EQ(services->calls, QStringList{"setDeviceTreeType exchange reset"});
  EXPECT_FALSE(page->showsForm());
  // Two phones are ticked, yet the request below names only 21, the first of them.
  services->select({device("21", "c1"), device("22", "c1")});
  EXPECT_TRUE(page->showsForm());

  // Code and captcha are both empty here, and the toast names the code, so that check comes first.
  run(page->_submit());
  EXPECT_EQ(drainToasts(), QStringList{"兑换码不能为空"});

  routeEnvelope("POST", "/api/productCode/exchangeRenewal", 200, nullptr);
  // Unlike the codes for new phones, this one is trimmed before it is sent, as the request below
  // shows.
  page->codeField()->updateText(QStringLiteral("  RENEW-1 "));
  typeCaptcha(page->captchaField(), page->captcha()->code());
  run(page->_submit());
  EXPECT_EQ(
      received(),
      std::vector<std::string>{
          R"(POST /api/productCode/exchangeRenewal {"exchangeCode":"RENEW-1","userProductId":"21"})"});
  EXPECT_EQ(drainToasts(), QStringList{"兑换成功"});
  // A success resets the device tree again. That drops the ticked phones, so the form is hidden
  // along with its emptied fields.
  EXPECT_EQ(services->calls.last(), QStringLiteral("setDeviceTreeType exchange reset"));
  EXPECT_FALSE(page->showsForm());
  EXPECT_TRUE(page->codeField()->text().isEmpty());
  run(page->_submit());
  EXPECT_EQ(drainToasts(), QStringList{"兑换码不能为空"});
}

}  // namespace
