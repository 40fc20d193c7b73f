// The pages of the home frame that outlive a session, over the application as it ships (the
// root, its container, the real home frame and dialogs) against the loopback service with two
// accounts: whichever way a session ends, nothing built for the account that left is held by a
// page, or by a window a forced logout leaves open, at the moment the session ends, nor shown when
// the next account opens that page while its own answers are still held by the service; and
// "我的" opened again within a session keeps its tab's page, whose rows load again in place: the
// orders as they are now, in the filter and at the place the user left, the login events on the
// page and under the filters the user chose, with the window free to use while they load.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <mutex>

#include "bridge_fixture.h"
#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "fake_service.h"
#include "gate.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_exchange.h"
#include "provider/device_purchase_pages.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "screen/device/list/devices_left_list.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"
#include "screen/home_pages.h"
#include "screen/home_screen.h"
#include "screen/left_bar.h"
#include "screen/user/log_events_page.h"
#include "screen/user/user_center_screen.h"
#include "screen/user/user_order_page.h"
#include "screen/user/widget/wait_order_item.h"
#include "settings_fixture.h"
#include "shipped_app.h"
#include "widget_texts.h"

namespace session_pages_test {
namespace {

using fake_service::RecordedRequest;
using fake_service::Reply;
using Json = nlohmann::ordered_json;

constexpr int kHang = 30000;  // only bounds a hang

// One account of the service, and what its pages show that is its own alone.
struct Account {
  std::string token;
  const char* mobile;
  const char* nick;
  const char* orderNo;
  const char* orderName;
  const char* ip;
  const char* mac;
  const char* host;
  const char* code;
  const char* search;
  const char* authPhone;
  int restartTotal;
  const char* restartMark;
  const char* unpaidPackage;
  const char* shiftNo;
};

const Account kFirst{.token = "tok-first",
                     .mobile = "13800000001",
                     .nick = "甲用户",
                     .orderNo = "100100100",
                     .orderName = "甲的套餐",
                     .ip = "10.1.1.1",
                     .mac = "AA-11-11",
                     .host = "甲的电脑",
                     .code = "JIA-CODE-1",
                     .search = "jia-search",
                     .authPhone = "甲授权的云机",
                     .restartTotal = 4242,
                     .restartMark = "共4242次",
                     .unpaidPackage = "甲待付的套餐",
                     .shiftNo = "JIA-SHIFT-1"};
const Account kSecond{.token = "tok-second",
                      .mobile = "13800000002",
                      .nick = "乙用户",
                      .orderNo = "200200200",
                      .orderName = "乙的套餐",
                      .ip = "10.2.2.2",
                      .mac = "BB-22-22",
                      .host = "乙的电脑",
                      .code = "YI-CODE-2",
                      .search = "yi-search",
                      .authPhone = "乙授权的云机",
                      .restartTotal = 5353,
                      .restartMark = "共5353次",
                      .unpaidPackage = "乙待付的套餐",
                      .shiftNo = "YI-SHIFT-2"};

// The service's answers to the second account's page requests wait until released, so that a
// page opened by the second account can only show what it kept or made before they arrive.
using Gate = test_support::Gate;

// What the fixture shares with the service's threads, which may still run while it goes.
struct Shared {
  std::mutex mutex;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::atomic<int> firstOrderStatus{0};  // of the first account's first order
  std::atomic<int> firstOrderCount{1};
  std::atomic<int> firstEventTotal{1};

  std::shared_ptr<Gate> currentGate() {
    std::lock_guard lock(mutex);
    return gate;
  }
};

struct WayBack;

class SessionPages : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});
    // The runner is a fake on the manager channel: the session's end clears its previews.
    bridge_test::hub();
    WindowsManagerChannel::initialize();
    routeByAccount("/api/user/info", false, [](const Account& account) {
      return Reply::envelope(
          200,
          Json{{"mobile", account.mobile}, {"userNick", account.nick}, {"secondVerifyStatus", 0}});
    });
    routeByAccount("/api/order/list", true, [shared = _shared](const Account& account) {
      const bool first = &account == &kFirst;
      const int count = first ? shared->firstOrderCount.load() : 1;
      Json orders = Json::array();
      for (int n = 1; n <= count; ++n) {
        const std::string number =
            n == 1 ? std::string(account.orderNo) : account.orderNo + ("-" + std::to_string(n));
        orders.push_back({{"id", std::to_string(n)},
                          {"orderNo", number},
                          {"orderStatus", first && n == 1 ? shared->firstOrderStatus.load() : 0},
                          {"orderType", "new"},
                          {"name", account.orderName},
                          {"goodsCount", 1},
                          {"totalPrice", 9.9},
                          {"createTime", "2024-03-01 10:00:00"}});
      }
      return Reply::envelope(200, orders);
    });
    routeByAccount("/api/user/login/info/page", true, [shared = _shared](const Account& account) {
      return Reply::json({{"code", 200},
                          {"total", &account == &kFirst ? shared->firstEventTotal.load() : 1},
                          {"data", Json::array({Json{{"loginType", 1},
                                                     {"ipAddr", account.ip},
                                                     {"mac", account.mac},
                                                     {"os", "Windows"},
                                                     {"createTime", "2024-03-01T10:00:00Z"}}})}});
    });
    routeByAccount("/api/user/login/device/page", true, [](const Account& account) {
      return Reply::json({{"code", 200},
                          {"total", 1},
                          {"data", Json::array({Json{{"id", "9"},
                                                     {"deviceName", account.host},
                                                     {"lastLoginTime", "2024-03-01 10:00:00"}}})}});
    });
    routeByAccount("/api/productCode/list", true, [](const Account& account) {
      return Reply::envelope(200, Json::array({Json{{"exchangeCode", account.code},
                                                    {"goodsName", account.orderName},
                                                    {"codeNo", account.orderNo},
                                                    {"exchangeTime", "2024-03-01 10:00:00"},
                                                    {"exchangeType", 1}}}));
    });
    routeByAccount("/api/userProduct/authorizeRecordV2PC", true, [](const Account& account) {
      return Reply::json({{"code", 200},
                          {"total", 1},
                          {"data", Json::array({Json{{"id", "5"},
                                                     {"createTime", "2025-01-01 00:00:00"},
                                                     {"endTime", "2025-01-03 00:00:00"},
                                                     {"authEndTime", "2025-01-05 12:00:00"},
                                                     {"productName", account.authPhone},
                                                     {"authedMobile", "13812345678"},
                                                     {"status", 1}}})}});
    });
    routeByAccount("/api/userProduct/custom/restart/list/v2", true, [](const Account& account) {
      return Reply::envelope(200, Json::array({Json{{"id", "7"},
                                                    {"totalNum", account.restartTotal},
                                                    {"circulateNum", 1},
                                                    {"deviceNum", 2},
                                                    {"hourDate", 1},
                                                    {"minuteDate", 0},
                                                    {"secondDate", 0},
                                                    {"restartDate", "2025-01-01 00:00:00"}}}));
    });
    routeByAccount("/api/userProduct/shift/page", true, [](const Account& account) {
      return Reply::json(
          {{"code", 200},
           {"total", 1},
           {"data", Json::array({Json{{"id", "t1"},
                                      {"shiftNo", account.shiftNo},
                                      {"cloudCount", 3},
                                      {"shiftMobile", "13812345678"},
                                      {"shiftUserId", "u9"},
                                      {"createTime", "2025-02-03T04:05:06.000+0800"}}})}});
    });
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    app = shell_test::showShippedApp(windowCalls, tray);
    ASSERT_NE(app, nullptr);
    home = qobject_cast<HomeScreen*>(app->home());
    ASSERT_TRUE(waitFor([this] { return loginDialogOpen(); }));
  }
  void TearDown() override {
    gate()->release();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bridge_test::messengerRoundTrip();
    Global::apiBase.clear();
    Global::closeDatabase();
  }

  // Answers `path` for the account whose token the request carries; the second account's
  // answer waits for the gate when `held`. Without a known token: the service's 401.
  void routeByAccount(const std::string& path, bool held,
                      std::function<Reply(const Account&)> answer) {
    service.route("GET", path, [shared = _shared, held, answer](const RecordedRequest& request) {
      const std::string token = request.header("Authorization");
      if (token == kFirst.token) return answer(kFirst);
      if (token == kSecond.token) {
        if (held) shared->currentGate()->wait();
        return answer(kSecond);
      }
      return Reply::envelope(401, nullptr, "未登录");
    });
  }
  std::shared_ptr<Gate> gate() { return _shared->currentGate(); }
  // A closed gate for the next round; the last one is opened.
  void newGate() {
    std::shared_ptr<Gate> last;
    {
      std::lock_guard lock(_shared->mutex);
      last = std::exchange(_shared->gate, std::make_shared<Gate>());
    }
    last->release();
  }

  bool loginDialogOpen() const {
    return OverlayHost::instance().dialogTags().contains(login_dialog::tag);
  }

 public:
  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHang); }
  UserDataNotifier& session() { return app->container().read<UserDataNotifier>(); }
  HomePageNotifier& pages() { return app->container().read<HomePageNotifier>(); }

  // Logs the account in as every login path does: the session cleared, the token, the record.
  void logIn(const Account& account) {
    test_support::runTask(session().switchUser());
    session().login({.token = QString::fromStdString(account.token)});
    session().login({.data = UserInfoData{.mobile = QString::fromLatin1(account.mobile),
                                          .userNick = QString::fromUtf8(account.nick),
                                          .secondVerifyStatus = 0}});
    if (loginDialogOpen()) startDetached(VarnoDialog::dismiss(login_dialog::tag));
    ASSERT_TRUE(waitFor([this] { return !loginDialogOpen() && pages().state().activePage == 0; }));
  }
  void openHomePage(const char* key) {
    test_support::runTask(pages().switchActivePage(QString::fromLatin1(key)));
    ASSERT_TRUE(waitFor([&] {
      auto* slot = home->pageView()->currentWidget();
      return slot->isVisible() && home->pageView()->currentIndex() == pages().state().activePage &&
             home->page(pages().state().activePage) != nullptr;
    }));
  }
  UserCenterScreen* userCentre() const { return qobject_cast<UserCenterScreen*>(home->page(4)); }
  UserOrderPage* orders() const {
    return userCentre() ? qobject_cast<UserOrderPage*>(userCentre()->currentPage()) : nullptr;
  }
  void ordersKeepTheirFilterAndPlace(const WayBack& way);
  // Another home page, then "我的" again, as a user leaves it and comes back.
  void leaveAndComeBack() {
    openHomePage("device");
    openHomePage("user");
  }
  bool loading() const { return OverlayHost::instance().loadingContent() != nullptr; }
  // The requests that reached `path` so far.
  std::vector<RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (RecordedRequest& request : service.requests()) {
      if (request.path == path) found.push_back(std::move(request));
    }
    return found;
  }
  // A press and release where the window shows `target`, as a user's click: whatever lies on
  // top of it there (an overlay's mask) takes it.
  void clickAsUser(QWidget* target) {
    const QPoint at = target->mapTo(app.get(), target->rect().center());
    QWidget* top = app->childAt(at);
    ASSERT_NE(top, nullptr);
    QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(app.get(), at));
  }

  // The texts every page and dialog holds ready to show: each widget shown within its page,
  // whether that page is on screen or not, and within each open dialog; with `onScreen` only
  // the pages on screen now.
  QStringList pageTexts(bool onScreen) const {
    QStringList texts;
    for (QWidget* dialog : OverlayHost::instance().dialogContents()) {
      for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(dialog)) shell_test::collectTexts(widget, texts);
      }
    }
    for (int index = 0; index < home->pageView()->count(); ++index) {
      QWidget* slot = home->pageView()->widget(index);
      if (onScreen && !slot->isVisible()) continue;
      for (QWidget* widget : slot->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(slot)) shell_test::collectTexts(widget, texts);
      }
    }
    return texts;
  }
  // The texts among `texts` that show `mark`.
  static QStringList leaked(const QStringList& texts, const char* mark) {
    EXPECT_TRUE(mark != nullptr && *mark != '\0');
    QStringList found;
    for (const QString& text : texts) {
      if (text.contains(QString::fromUtf8(mark))) found << text;
    }
    return found;
  }
  // Whether a page on screen or an open dialog shows `mark`.
  bool shows(const char* mark) const {
    return pageTexts(true).join(QChar('\n')).contains(QString::fromUtf8(mark));
  }

  fixtures::SettingsFolder folder;
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  fake_service::FakeService service;
  QStringList windowCalls;
  std::shared_ptr<shell_test::FakeTray::Seen> tray = std::make_shared<shell_test::FakeTray::Seen>();
  std::unique_ptr<MyApp> app;
  HomeScreen* home = nullptr;

 private:
  std::shared_ptr<Shared> _shared = std::make_shared<Shared>();

 public:
  std::atomic<int>& firstOrderStatus = _shared->firstOrderStatus;
  std::atomic<int>& firstOrderCount = _shared->firstOrderCount;
  std::atomic<int>& firstEventTotal = _shared->firstEventTotal;
};

// A page that outlives a session (or a window left open when a forced logout ends it), opened by
// an account until that account's own rows show; the next account opens its home page again.
struct OpenPage {
  const char* name;
  const char* homePage;        // the home frame's page that holds it
  const char* Account::*mark;  // what of the account only it shows
  std::function<void(SessionPages&, const Account&)> open;
};

void openUserTab(SessionPages& t, int tab) {
  t.openHomePage("user");
  ASSERT_NE(t.userCentre(), nullptr);
  t.userCentre()->selectTab(tab);
}

const OpenPage kPages[] = {
    {"订单管理", "user", &Account::orderNo,
     [](SessionPages& t, const Account& a) {
       openUserTab(t, 1);
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.orderNo); }));
     }},
    {"登录事件", "user", &Account::ip,
     [](SessionPages& t, const Account& a) {
       openUserTab(t, 2);
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.ip); }));
     }},
    {"设备管理", "user", &Account::host,
     [](SessionPages& t, const Account& a) {
       openUserTab(t, 3);
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.host); }));
     }},
    {"兑换记录", "purchase", &Account::code,
     [](SessionPages& t, const Account& a) {
       t.openHomePage("purchase");
       auto& exchange = t.app->container().read<DeviceExchangeNotifier>();
       test_support::runTask(t.app->container().read<DevicePurchasePages>().switchActivePage(
           QStringLiteral("exchange"), false));
       test_support::runTask(exchange.switchActivePage(2));
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.code); }));
     }},
    {"支付订单", "purchase", &Account::unpaidPackage,
     [](SessionPages& t, const Account& a) {
       t.openHomePage("purchase");
       order_submission::CashierInputs inputs;
       inputs.packageName = QString::fromUtf8(a.unpaidPackage);
       inputs.quantity = 1;
       inputs.payableAmount = 9.9;
       ProviderContainer* container = &t.app->container();
       DialogService::instance().show(
           [container, inputs] { return new CashierConfirmationDialog(*container, inputs); },
           order_submission::cashierTag);
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.unpaidPackage); }));
     }},
    {"授权中", "device", &Account::authPhone,
     [](SessionPages& t, const Account& a) {
       t.openHomePage("device");
       startDetached([](QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
         co_await std::move(shown);
       }(t.app->container().read<DeviceDialogBuilders>().show(QStringLiteral("deviceAuth"),
                                                              std::any{1})));
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.authPhone); }));
     }},
    {"转移记录", "device", &Account::shiftNo,
     [](SessionPages& t, const Account& a) {
       t.openHomePage("device");
       startDetached([](QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
         co_await std::move(shown);
       }(t.app->container().read<DeviceDialogBuilders>().show(QStringLiteral("deviceTransfer"),
                                                              std::any{1})));
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.shiftNo); }));
     }},
    {"定时重启列表", "device", &Account::restartMark,
     [](SessionPages& t, const Account& a) {
       t.openHomePage("device");
       startDetached([](QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
         co_await std::move(shown);
       }(t.app->container().read<DeviceDialogBuilders>().show(QStringLiteral("deviceRestart"),
                                                              std::any{1})));
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.restartMark); }));
     }},
    {"设备搜索", "device", &Account::search,
     [](SessionPages& t, const Account& a) {
       t.openHomePage("device");
       auto* list = t.home->findChild<DevicesLeftList*>();
       ASSERT_NE(list, nullptr);
       QTest::keyClicks(list->searchField()->input(), QString::fromUtf8(a.search));
       ASSERT_TRUE(SessionPages::waitFor([&] { return t.shows(a.search); }));
     }},
};

// The ways a session ends. Switching account and a second login clear the session the same way
// before the next login; switching ends it before the login starts, a second login within it.
struct WayOut {
  const char* name;
  std::function<void(SessionPages&)> leave;
};
const WayOut kWaysOut[] = {
    {"logout", [](SessionPages& t) { t.session().logoutAndClean(); }},
    {"forced logout", [](SessionPages&) { test_support::runTask(Global::forceLogout()); }},
    {"switching account", [](SessionPages& t) { test_support::runTask(t.session().switchUser()); }},
    {"a second login's clearing", [](SessionPages&) {}},
};

TEST_F(SessionPages, TheNextAccountSeesNoneOfTheLastOnesRowsWhicheverWayTheSessionEnds) {
  for (const OpenPage& page : kPages) {
    for (const WayOut& way : kWaysOut) {
      SCOPED_TRACE(std::string(page.name) + " / " + way.name);
      newGate();
      logIn(kFirst);
      page.open(*this, kFirst);

      // What the pages hold at the very moment the session ends.
      std::optional<QStringList> atTheEnd;
      const Subscription ending = session().listen([&](const UserDataState& state) {
        if (!atTheEnd && state.token.value_or(QString()) != QString::fromStdString(kFirst.token)) {
          atTheEnd = leaked(pageTexts(false), kFirst.*page.mark);
        }
      });
      way.leave(*this);
      logIn(kSecond);
      ASSERT_TRUE(atTheEnd.has_value());
      EXPECT_TRUE(atTheEnd->isEmpty()) << "held at the end: " << atTheEnd->join(", ").toStdString();

      // The second account opens the same page; its own answers are still held.
      openHomePage(page.homePage);
      QCoreApplication::processEvents();
      const QStringList onOpening = leaked(pageTexts(true), kFirst.*page.mark);
      EXPECT_TRUE(onOpening.isEmpty())
          << "shown on opening: " << onOpening.join(", ").toStdString();

      gate()->release();
      if (QString::fromLatin1(page.homePage) == QStringLiteral("user")) {
        // Once its answers arrive, the second account's orders show.
        userCentre()->selectTab(0);
        userCentre()->selectTab(1);
        EXPECT_TRUE(waitFor([this] { return shows(kSecond.orderNo); }));
      }
      ASSERT_TRUE(waitFor([] { return OverlayHost::instance().loadingContent() == nullptr; }));
    }
  }
}

TEST_F(SessionPages, OrdersOpenedAgainListAnOrderPaidMeanwhileAsPaid) {
  logIn(kFirst);
  openUserTab(*this, 1);
  ASSERT_TRUE(waitFor([this] { return shows(kFirst.orderNo) && shows("未支付"); }));

  firstOrderStatus = 1;  // paid elsewhere while the page was open
  openHomePage("device");
  openHomePage("user");
  ASSERT_EQ(userCentre()->selectedIndex(), 1);
  EXPECT_TRUE(waitFor([this] { return shows(kFirst.orderNo) && shows("已支付"); }))
      << pageTexts(true).join(" | ").toStdString();
  EXPECT_FALSE(shows("未支付"));
}

TEST_F(SessionPages, OrdersReopenedWhileTheServiceHoldsThemLeaveTheWindowFreeToUse) {
  const std::string path = "/api/order/list";
  newGate();
  logIn(kSecond);
  openUserTab(*this, 1);
  gate()->release();
  ASSERT_TRUE(waitFor([this] { return shows(kSecond.orderNo) && !loading(); }));

  newGate();  // the service holds the orders from now on
  const std::size_t asked = requestsTo(path).size();
  leaveAndComeBack();
  ASSERT_TRUE(waitFor([&] { return requestsTo(path).size() > asked; }));
  // The page waits for them under its own spinner, still listing what it had, and nothing
  // covers the window.
  EXPECT_FALSE(loading());
  EXPECT_TRUE(shows(kSecond.orderNo));
  ASSERT_NE(orders(), nullptr);
  EXPECT_TRUE(orders()->loadingIndicator()->isVisible());

  // "购买" takes the user there while the answer is still held.
  LeftBarTabItem* purchase = home->leftBar()->items()[1];
  ASSERT_EQ(purchase->name(), "购买");
  clickAsUser(purchase);
  EXPECT_TRUE(waitFor(
      [this] { return pages().state().activePage == 1 && home->pageView()->currentIndex() == 1; }));
}

// The ways back to "我的" within a session.
struct WayBack {
  const char* name;
  std::function<void(SessionPages&)> leaveAndComeBack;
};
const WayBack kWaysBack[] = {
    {"another home page", [](SessionPages& t) { t.leaveAndComeBack(); }},
    {"the tray",
     [](SessionPages& t) {
       // What the tray's "最小化到托盘" and "打开" do to the window.
       t.app->hide();
       t.app->show();
       ASSERT_TRUE(QTest::qWaitForWindowExposed(t.app.get()));
     }},
};

TEST_F(SessionPages, OrdersReopenedKeepTheirFilterAndPlace) {
  firstOrderCount = 30;
  for (const WayBack& way : kWaysBack) {
    SCOPED_TRACE(way.name);
    firstOrderStatus = 0;
    ordersKeepTheirFilterAndPlace(way);
  }
}

void SessionPages::ordersKeepTheirFilterAndPlace(const WayBack& way) {
  logIn(kFirst);
  openUserTab(*this, 1);
  ASSERT_TRUE(waitFor([this] { return orders() && orders()->rows().size() == 30 && !loading(); }));
  clickAsUser(orders()->filterButton(1));  // "待支付"
  ASSERT_TRUE(waitFor([&] {
    return orders()->filter() == 1 && !loading() && orders()->rows().size() == 30 &&
           qobject_cast<WaitOrderItem*>(orders()->rows().first()) != nullptr;
  }));
  QScrollBar* scroll = orders()->listScroll()->verticalScrollBar();
  ASSERT_TRUE(waitFor([&] { return scroll->maximum() > 200; }));
  scroll->setValue(scroll->maximum() / 2);
  const int place = scroll->value();

  firstOrderStatus = 1;  // the first order was paid elsewhere meanwhile
  way.leaveAndComeBack(*this);
  ASSERT_EQ(userCentre()->selectedIndex(), 1);
  // Until the orders as they are now are in.
  ASSERT_TRUE(waitFor([this] {
    const UserOrderPage* page = orders();
    return page && page->lastAnswer() && page->lastAnswer()->data &&
           page->lastAnswer()->data->front().orderStatus == JsonNumber(1) &&
           !page->loadingIndicator()->isVisible() && !loading();
  }));
  QCoreApplication::processEvents();
  UserOrderPage* page = orders();
  EXPECT_EQ(page->filter(), 1);
  EXPECT_EQ(page->listScroll()->verticalScrollBar()->value(), place);
  // The paid order no longer waits for payment; the rest still do.
  EXPECT_EQ(page->rows().size(), 29);
  for (QWidget* row : page->rows()) {
    auto* waiting = qobject_cast<WaitOrderItem*>(row);
    ASSERT_NE(waiting, nullptr);
    EXPECT_NE(waiting->cellTexts().first(), QString::fromLatin1(kFirst.orderNo));
  }
}

TEST_F(SessionPages, LoginEventsReopenedKeepTheirPageAndFilters) {
  const std::string path = "/api/user/login/info/page";
  firstEventTotal = 25;
  logIn(kFirst);
  openUserTab(*this, 2);
  const auto events = [this] { return qobject_cast<LogEventsPage*>(userCentre()->currentPage()); };
  ASSERT_NE(events(), nullptr);
  ASSERT_TRUE(waitFor([&] { return events()->table()->rowCount() == 25; }));
  auto* ip = events()->findChild<NormalVarnoTextField*>(QStringLiteral("ipAddr"));
  ASSERT_NE(ip, nullptr);
  QTest::keyClicks(ip->input(), QStringLiteral("10.1"));
  auto* next = events()->findChild<QWidget*>(QStringLiteral("nextPage"));
  ASSERT_NE(next, nullptr);
  clickAsUser(next);
  ASSERT_TRUE(waitFor([&] {
    return events()->table()->currentRowIndex() == 10 && !events()->table()->isLoading();
  }));

  const std::size_t asked = requestsTo(path).size();
  leaveAndComeBack();
  ASSERT_TRUE(waitFor([&] { return requestsTo(path).size() > asked; }));
  const std::string query = requestsTo(path).back().query;
  EXPECT_NE(query.find("pageNum=2"), std::string::npos) << query;
  EXPECT_NE(query.find("ipAddr=10.1"), std::string::npos) << query;
  ASSERT_TRUE(waitFor([&] { return events() && !events()->table()->isLoading(); }));
  EXPECT_EQ(events()->table()->currentRowIndex(), 10);
  ip = events()->findChild<NormalVarnoTextField*>(QStringLiteral("ipAddr"));
  EXPECT_EQ(ip->input()->text(), "10.1");
  EXPECT_TRUE(shows(kFirst.ip));
  EXPECT_FALSE(loading());
}

}  // namespace
}  // namespace session_pages_test
