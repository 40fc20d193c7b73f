// The promotion task: its first run and its 1800 s period on the hand-driven clock, the banners
// and once-a-day pop-ups it derives from the activity answers, and where a pop-up leads.
#include <QApplication>
#include <QDir>
#include <QTest>

#include "commons/global.h"
#include "commons/methods.h"
#include "commons/utils/varno_dialog.h"
#include "commons/utils/wall_clock.h"
#include "commons/widgets/asset_image.h"
#include "commons/widgets/network_image.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_purchase.h"
#include "provider/scheduled_task.h"
#include "provider/user_data.h"
#include "purchase_test_support.h"
#include "screen/dialog/confirmation/sales_promotion_dialog.h"
#include "screen/purchase/purchase_dialogs.h"
#include "session_fakes.h"
#include "settings_fixture.h"

namespace {

using namespace purchase_test;

// Both paths serve twice: they route the fake service's answers and they build the expected
// request lines, so a changed path has to be changed only here.
const std::string listPath = "/api/sys/activity/v2/queryPictureList";
const std::string infoPath = "/api/sys/activity/v2/queryActivityV2List";

// Whether a picture of any window is still being fetched or decoded.
bool picturesLoading() {
  // findChildren() descends the whole widget tree, so a picture nested at any depth of a window
  // counts, and the first one still loading ends the search. With no window open, the answer is
  // false.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    for (const NetworkImage* picture : window->findChildren<NetworkImage*>()) {
      if (picture->loading()) return true;
    }
  }
  return false;
}

// Fixture in which a test supplies only the activity list: the detail answers are fixed in SetUp()
// by activity code. The wall clock, the timer clock and the neighbour services are the ones
// PurchaseTest holds.
class PromotionsTest : public PurchaseTest {
 protected:
  // The base set-up goes first because the registration, the override and the route below work on
  // the container and the fake service that PurchaseTest holds.
  void SetUp() override {
    PurchaseTest::SetUp();
    QDir(settings.app.path()).mkpath(QStringLiteral("logs"));
    settings.start();
    registerPurchaseDialogs(container->read<DeviceDialogBuilders>(), *container);
    container->overrideWith<UserSessionServices>([this](ProviderContainer&) {
      return std::make_unique<fakes::SessionServicesLog>(sessionCalls);
    });
    // Details by activity code: C1 leads to the purchase page, C2 has no jump address, C3 is
    // refused.
    service.route("POST", infoPath, [](const fake_service::RecordedRequest& request) {
      // A body without activityCode gives an empty string here, which matches neither code and so
      // falls through to the refusal.
      const Json body = Json::parse(request.body);
      const std::string code = body.value("activityCode", "");
      if (code == "C1") {
        return fake_service::Reply::envelope(200, Json::array({{{"jumpUrl", "BuyCloudPhonePageV3"},
                                                                {"mark", "首充"},
                                                                {"activitySkuIds", "s1,s2"}}}));
      }
      if (code == "C2")
        return fake_service::Reply::envelope(200, Json::array({{{"mark", "续费"}}}));
      // Whatever is not C1 or C2 is refused. A refused detail drops its activity altogether, as
      // the test with C3 checks.
      return fake_service::Reply::envelope(500, nullptr, "no such activity");
    });
  }
  // The base goes down while the settings are still open, and they are closed after it. This is
  // not the mirror of SetUp(), where the base also comes first.
  void TearDown() override {
    PurchaseTest::TearDown();
    settings.close();
  }

  // Call this before startTask(), since the first run asks for the list at once.
  void answerActivities(const Json& activities) {
    routeEnvelope("POST", listPath, 200, activities);
  }
  ScheduledTaskNotifier& tasks() { return container->read<ScheduledTaskNotifier>(); }
  void logIn() {
    UserInfoData user;
    user.mobile = QStringLiteral("13800000000");
    container->read<UserDataNotifier>().login({QStringLiteral("token"), user});
  }
  // Reads the stored time of the last pop-ups. The result is std::nullopt when the setting holds
  // no QDateTime, which is how the tests recognise that no pop-up has been recorded.
  std::optional<QDateTime> popupTime() const {
    const SettingValue stored =
        Global::getPersistentData(QStringLiteral("previousActivityPopupTime"));
    const QDateTime* time = stored.get<QDateTime>();
    return time ? std::optional(*time) : std::nullopt;
  }
  // Dismisses the dialogs one by one without waiting for each, then moves the clock 300 ms so that
  // the closings can end before a test counts dialogs again.
  void closeDialogs() {
    for (const QString& tag : dialogTags()) {
      auto closing = VarnoDialog::dismiss(tag);
      (void)closing;
    }
    advance(300ms);
    settle();
  }

  fixtures::SettingsFolder settings;
  QStringList sessionCalls;
};

// The two entries take different ways through the task. The first has an activityCode, so its
// detail is requested and the detail's jumpUrl replaces activityUrl as the route. The second has
// no code, so no detail is requested and its own activityUrl is the route; its numeric id 42 also
// has to come out as the string "42".
Json twoActivities() {
  return Json::array({
      {{"id", "a1"},
       {"activityCode", "C1"},
       {"activityUrl", "https://example.com/a"},
       {"bannerPcImgUrl", "http://127.0.0.1:9/b1.png"},
       {"popUpUrl", "http://127.0.0.1:9/p1.png"}},
      {{"id", 42},
       {"activityUrl", "RenewalPage"},
       {"bannerPcImgUrl", "http://127.0.0.1:9/b2.png"},
       {"popUpUrl", "http://127.0.0.1:9/p2.png"}},
  });
}

// Follows one task through its first run, a repeated start and one period. The steps build on each
// other: the later counts rely on the pop-ups being closed and the request log being cleared in
// between.
TEST_F(PromotionsTest, FirstRunFetchesBannersAndShowsEachPopUpOnce) {
  answerActivities(twoActivities());
  tasks().startTask({ScheduledTask::activity});
  waitUntil([this] { return !tasks().state().list.empty(); }, "the banners");
  // Two activities cause two requests, not three: one for the list and one for the detail of C1.
  EXPECT_EQ(received(),
            (std::vector<std::string>{"POST " + listPath + " {}",
                                      "POST " + infoPath + R"( {"activityCode":"C1"})"}));
  // The banner entries carry bannerPcImgUrl. The comma-separated "s1,s2" of the detail becomes a
  // list of two, while the activity without a detail keeps std::nullopt for both description and
  // SKUs.
  const std::vector<ActivityInfo> expected{
      {"a1", "http://127.0.0.1:9/b1.png", "BuyCloudPhonePageV3", QStringLiteral("首充"),
       QStringList{"s1", "s2"}},
      {"42", "http://127.0.0.1:9/b2.png", "RenewalPage", std::nullopt, std::nullopt},
  };
  EXPECT_EQ(tasks().state().list, expected);
  EXPECT_EQ(dialogTags(), (QStringList{"a1", "42"}));
  auto* popUp = qobject_cast<SalesPromotionDialog*>(dialog("a1"));
  ASSERT_NE(popUp, nullptr);
  // The pop-up has the same id as its banner but another picture, taken from popUpUrl.
  EXPECT_EQ(popUp->activity().imageUrl, QStringLiteral("http://127.0.0.1:9/p1.png"));
  EXPECT_EQ(popUp->size(), QSize(300, 456));
  EXPECT_EQ(popupTime(), wallStart);

  // A second login in the same run neither refreshes nor starts a second timer. The pop-ups'
  // pictures are fetched under a rate guard on the same clock: their timers go once they end.
  waitUntil([] { return !picturesLoading(); }, "the pop-ups' pictures");
  // Counted only now, when the picture timers are gone; otherwise one of them ending during
  // settle() could hide a second task timer.
  const int timers = clock.pending();
  tasks().startTask({ScheduledTask::activity});
  settle();
  EXPECT_EQ(received().size(), 2u);
  EXPECT_EQ(clock.pending(), timers);

  // 1800 s later: a refresh, without pop-ups on the same day.
  closeDialogs();
  // Emptied so that the checks below count the requests of the refresh alone.
  service.clearRequests();
  // closeDialogs() has already moved the clock by 300 ms, so these steps bring it to 1799.3 s,
  // still short of the period; the next second takes it to 1800.3 s and past it.
  advance(1799s);
  settle();
  EXPECT_TRUE(received().empty());
  advance(1s);
  waitUntil([this] { return received().size() == 2; }, "the periodic refresh");
  waitUntil([this] { return !tasks().state().list.empty(); }, "the banners");
  settle();
  // The refresh raises no pop-up and also leaves the stored time alone, so the day's showing stays
  // recorded at the first run.
  EXPECT_TRUE(dialogTags().isEmpty());
  EXPECT_EQ(popupTime(), wallStart);
}

TEST_F(PromotionsTest, PopUpsWaitForTheDevicePageButBannersRefresh) {
  answerActivities(twoActivities());
  // Page 0 is where pop-ups may show; any other value used in these tests holds them back.
  services->homePage = 1;
  tasks().startTask({ScheduledTask::activity});
  waitUntil([this] { return tasks().state().list.size() == 2; }, "the banners");
  settle();
  EXPECT_TRUE(dialogTags().isEmpty());
  // Held-back pop-ups are not recorded as shown, so the day's showing is not used up.
  EXPECT_EQ(popupTime(), std::nullopt);
}

TEST_F(PromotionsTest, DetailAnswersDecideRouteDescriptionAndWhetherAnActivityShows) {
  // Each entry checks one rule. "keep" has a banner but no popUpUrl, so it raises no pop-up.
  // "drop" has both pictures, but its detail is refused. "bare" has an empty code and an empty
  // banner picture, which leaves a pop-up without a banner. The plain string is skipped and must
  // not stop the others.
  answerActivities(Json::array({
      {{"id", "keep"},
       {"activityCode", "C2"},
       {"activityUrl", "https://example.com/x"},
       {"bannerPcImgUrl", "b"}},
      {{"id", "drop"}, {"activityCode", "C3"}, {"bannerPcImgUrl", "b"}, {"popUpUrl", "p"}},
      {{"id", "bare"}, {"activityCode", ""}, {"bannerPcImgUrl", ""}, {"popUpUrl", "p"}},
      "not a map",
  }));
  tasks().startTask({ScheduledTask::activity});
  waitUntil([this] { return !tasks().state().list.empty(); }, "the banners");
  // An ASSERT, because the next line takes element 0.
  ASSERT_EQ(tasks().state().list.size(), 1u);
  const ActivityInfo& kept = tasks().state().list[0];
  EXPECT_EQ(kept.id, QStringLiteral("keep"));
  EXPECT_EQ(kept.routeStr, QString());  // the detail has no jumpUrl: none, despite activityUrl
  EXPECT_EQ(kept.description, QStringLiteral("续费"));
  // An answered detail without SKUs gives an empty list, not std::nullopt as for an activity
  // without a detail. The comparison with QStringList() tells the two apart.
  EXPECT_EQ(kept.activitySkuIds, QStringList());
  EXPECT_EQ(dialogTags(), QStringList{"bare"});  // the dropped activity shows nothing
}

TEST_F(PromotionsTest, AFailedListKeepsTheBanners) {
  answerActivities(twoActivities());
  tasks().startTask({ScheduledTask::activity});
  waitUntil([this] { return tasks().state().list.size() == 2; }, "the banners");
  service.reply("POST", listPath, fake_service::Reply::json(Json{{"code", 500}, {"msg", "x"}}));
  service.clearRequests();
  // Runs the task directly instead of moving the clock by a period, so its end can be awaited.
  run(tasks()._executeTask(ScheduledTask::activity));
  // After the refused list no detail is requested, and the two banners of the first run stay.
  EXPECT_EQ(received().size(), 1u);
  EXPECT_EQ(tasks().state().list.size(), 2u);
}

TEST_F(PromotionsTest, PopUpsShowAtMostOnceACalendarDay) {
  EXPECT_EQ(popupTime(), std::nullopt);
  EXPECT_TRUE(tasks().needToShowActivityDialog());  // never shown
  const QDate day(2024, 3, 1);
  Global::setPersistentData(QStringLiteral("previousActivityPopupTime"),
                            QDateTime(day, QTime(23, 50)));
  struct Case {
    QDateTime now;
    int homePage;
    bool due;
  };
  // The calendar date counts, not the hours since 23:50. Nine minutes and 59 seconds later it is
  // still the same day, but at midnight, after ten minutes, pop-ups are due. Page 2 blocks them
  // even then, and a clock set back to the day before does not make them due.
  const std::vector<Case> cases{
      {QDateTime(day, QTime(23, 59, 59)), 0, false},
      {QDateTime(day.addDays(1), QTime(0, 0)), 0, true},
      {QDateTime(day.addDays(1), QTime(0, 0)), 2, false},
      {QDateTime(day.addDays(-1), QTime(12, 0)), 0, false},
  };
  for (const Case& c : cases) {
    // The case is captured by value, so the clock source does not depend on the loop's reference.
    wall_clock::setSource([c] { return c.now; });
    services->homePage = c.homePage;
    EXPECT_EQ(tasks().needToShowActivityDialog(), c.due) << c.now.toString().toStdString();
  }
}

TEST_F(PromotionsTest, APopUpLeadsWhereItsRouteSaysWhenLoggedIn) {
  struct Case {
    const char* name;
    bool loggedIn;
    QString route;
    QStringList calls;
    int pageIndex;
    QStringList opened;
  };
  // The row order matters: the login made for the first logged-in row lasts for the rest, so the
  // logged-out row has to come first. A pageIndex of 2 means that the click moved nothing, as each
  // round starts on that page.
  const std::vector<Case> cases{
      {"logged out", false, "BuyCloudPhonePageV3", {}, 2, {}},
      {"purchase", true, "BuyCloudPhonePageV3", {"switchHomePage purchase"}, 0, {}},
      {"renewal", true, "RenewalPage", {"switchHomePage purchase"}, 1, {}},
      {"web page", true, "https://example.com/sale", {}, 2, {"https://example.com/sale"}},
      {"empty route", true, "", {}, 2, {}},
  };
  QStringList opened;
  // Records the address instead of opening it, and returns the former opener, which is put back at
  // the end.
  const methods::UrlOpener previous = methods::setUrlOpener([&opened](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  for (const Case& c : cases) {
    if (c.loggedIn && !container->read<UserDataNotifier>().state().isLoggedIn()) logIn();
    // Parks the purchase screen on page 2, so that a later 0 or 1 can come only from the click.
    // The clock is moved before the switch is awaited, because no page view is there to answer it
    // and it ends by giving up.
    auto parking = container->read<DevicePurchaseNotifier>().switchActivePage(2, false);
    advance(61s);
    run(std::move(parking));
    // Cleared after the parking, so that only the effects of the click are compared.
    services->calls.clear();
    opened.clear();
    const ActivityInfo activity{"p", "http://127.0.0.1:9/p.png", c.route, std::nullopt,
                                std::nullopt};
    auto shown = VarnoDialog::show(
        [this, activity] { return new SalesPromotionDialog(*container, activity); }, "p");
    (void)shown;
    auto* popUp = qobject_cast<SalesPromotionDialog*>(dialog("p"));
    ASSERT_NE(popUp, nullptr) << c.name;
    // The point lies inside the 300 x 456 pop-up, on its picture and away from the close button.
    QTest::mouseClick(popUp, Qt::LeftButton, {}, QPoint(150, 300));
    settle();
    EXPECT_EQ(services->calls, c.calls) << c.name;
    EXPECT_EQ(container->read<DevicePurchaseNotifier>().state().pageIndex, c.pageIndex) << c.name;
    EXPECT_EQ(opened, c.opened) << c.name;
    advance(300ms);
    // The pop-up closes in every row, also when the click leads nowhere.
    EXPECT_TRUE(dialogTags().isEmpty()) << c.name;
    advance(61s);  // any tab switch still waiting for a page view gives up
    settle();
  }
  // The close picture only closes.
  auto shown = VarnoDialog::show(
      [this] {
        // The user is still logged in and the route is one that led to the purchase page above, so
        // an empty call log shows that the close button does not follow it.
        return new SalesPromotionDialog(
            *container, {"q", "http://127.0.0.1:9/q.png", "BuyCloudPhonePageV3", {}, {}});
      },
      "q");
  (void)shown;
  services->calls.clear();
  auto* popUp = qobject_cast<SalesPromotionDialog*>(dialog("q"));
  ASSERT_NE(popUp, nullptr);
  QTest::mouseClick(popUp->closeButton(), Qt::LeftButton);
  advance(300ms);
  EXPECT_TRUE(dialogTags().isEmpty());
  EXPECT_TRUE(services->calls.isEmpty());
  methods::setUrlOpener(previous);
}

}  // namespace
