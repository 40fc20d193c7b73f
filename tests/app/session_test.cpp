// The session state (UserDataNotifier) and the forced logout over it.
#include <gtest/gtest.h>

#include "session_fakes.h"
#include "settings_fixture.h"

namespace {

// Leaves the other fields of the record at their defaults; an empty string still gives a present
// mobile, which is not the same as none.
UserInfoData user(const char* mobile) { return UserInfoData{.mobile = QString(mobile)}; }

class Session : public testing::Test {
 protected:
  // Two accounts are remembered before each test, so the logout tests can tell removing one
  // account from emptying the list.
  void SetUp() override { folder.openWith({.rememberMe = true, .loginList = logins()}); }
  static SharedTextMap logins() {
    return std::make_shared<TextMap>(TextMap{{"13800000001", "tok-1"}, {"13800000002", "tok-2"}});
  }
  // Dereferences the list, so the record must hold one. As text, one comparison covers accounts,
  // tokens and their order.
  QString loginsText() const { return textMapJson(*folder.record()->loginList()); }

  fixtures::SettingsFolder folder;
};

// The two conditions differ: the token must hold text, while the mobile only has to be present, so
// token "t" with mobile "" counts as logged in.
TEST_F(Session, LoggedInNeedsANonEmptyTokenAndAMobile) {
  const struct {
    const char* name;
    UserDataState state;
    bool loggedIn;
  } cases[] = {
      {"empty", {}, false},
      {"token and mobile", {.token = "t", .data = user("1")}, true},
      {"empty mobile counts as present", {.token = "t", .data = user("")}, true},
      {"empty token", {.token = "", .data = user("1")}, false},
      {"no token", {.data = user("1")}, false},
      {"record without mobile", {.token = "t", .data = UserInfoData{}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.state.isLoggedIn(), c.loggedIn) << c.name;

  // Status -1 hides the list (0), 0 gives 300 and 1 gives 520; a status outside these, such as 7,
  // falls back to 300.
  for (const auto& [status, width] :
       std::vector<std::pair<int, int>>{{-1, 0}, {0, 300}, {1, 520}, {7, 300}}) {
    EXPECT_EQ(UserDataState{.deviceListWidthStatus = status}.deviceListWidth(), width) << status;
  }
}

// A login may carry the token, the record, both or neither. What is left out keeps its value,
// which is why the second call, with a record only, completes the login begun by the first.
TEST_F(Session, LoginPublishesAndTellsTheRunnerWithoutWaiting) {
  fakes::Session session;
  auto& notifier = session.user();
  int published = 0;
  Subscription watching = notifier.listen([&](const UserDataState&) { ++published; });

  notifier.login({.token = QStringLiteral("tok")});  // only the token: the record is still none
  EXPECT_EQ(notifier.state().token, "tok");
  EXPECT_EQ(session.calls, QStringList({"SwitchUser ", "showDevicePage"}));  // started, not done
  // Lets the calls that were started finish, so their "done" entries land before the log is
  // cleared and not in the next expectation.
  session.settle();

  session.calls.clear();
  notifier.login({.data = user("13800000001")});
  EXPECT_TRUE(notifier.state().isLoggedIn());
  EXPECT_EQ(session.calls.first(), "SwitchUser 13800000001");

  session.calls.clear();
  const UserDataState before = notifier.state();
  notifier.login();  // neither: no new state, but the runner and the page still hear
  EXPECT_EQ(notifier.state(), before);
  // The first two logins published once each; the third changed nothing and added none.
  EXPECT_EQ(published, 2);
  EXPECT_EQ(session.calls, QStringList({"SwitchUser 13800000001", "showDevicePage"}));
}

// Each step's "done" comes before the next step's start, which shows that the steps are awaited
// one by one.
TEST_F(Session, SwitchUserClearsStepByStepAndKeepsTheWidth) {
  fakes::Session session("13800000001");
  auto& notifier = session.user();
  // Moves the width status from 0 to 1, so a reset to the default would show below.
  notifier.expandDeviceList(true);
  fixtures::wait(notifier.switchUser());
  EXPECT_EQ(session.calls,
            QStringList({"showDevicePage", "showDevicePage done", "resetDeviceTree",
                         "resetDeviceTree done", "cleanDeviceData", "cleanDeviceData done",
                         "clearDevicesData", "clearDevicesData done", "clearCloudAccount",
                         "clearCloudAccount done", "clearUploads", "clearUploads done",
                         "clearSelectedDeviceCloudIds", "clearSelectedDeviceCloudIds done"}));
  EXPECT_FALSE(notifier.state().isLoggedIn());
  // Clearing leaves an empty token and an empty record, not missing ones; logoutAndClean instead
  // ends in the default state with neither.
  EXPECT_EQ(notifier.state().token, "");
  EXPECT_EQ(notifier.state().data, UserInfoData{});
  EXPECT_EQ(notifier.state().deviceListWidthStatus, 1);

  // The next login's first call tells the runner the empty account.
  session.calls.clear();
  notifier.login({.token = QStringLiteral("tok")});
  EXPECT_EQ(session.calls.first(), "SwitchUser ");
}

TEST_F(Session, FailedClearingStepEndsSwitchUserWithItsError) {
  // The second argument names the step that fails.
  fakes::Session session("13800000001", "clearDevicesData");
  EXPECT_THROW(fixtures::wait(session.user().switchUser()), std::runtime_error);
  // The failing step has no "done" after it, and none of the later steps was started.
  EXPECT_EQ(session.calls.last(), "clearDevicesData");
  EXPECT_TRUE(session.user().state().isLoggedIn());  // the session was not published as cleared
}

TEST_F(Session, LogoutForgetsTheTokenAndEmptiesTheSessionAtOnce) {
  fakes::Session session("13800000001");
  auto& notifier = session.user();
  // Takes the width status to -1, so that its return to 0 on logout is a visible change.
  notifier.expandDeviceList(false);
  notifier.logoutAndClean();
  EXPECT_EQ(notifier.state(), UserDataState{});  // no token, no record, width status 0
  EXPECT_EQ(loginsText(), R"({"13800000002":"tok-2"})");
  // The removal must also reach the saved settings, not just the record in memory.
  EXPECT_EQ(folder.onDisk()->loginList()->size(), 1);
  // No "done" entries: the calls are only started when logoutAndClean returns. The device tree is
  // reset last here, but right after the page change in switchUser.
  EXPECT_EQ(session.calls,
            QStringList({"requestLogout", "showDevicePage", "cleanDeviceData", "clearDevicesData",
                         "clearCloudAccount", "clearUploads", "clearSelectedDeviceCloudIds",
                         "resetDeviceTree"}));
}

TEST_F(Session, DeviceListWidthStepsAndStopsAtItsEnds) {
  fakes::Session session;
  auto& notifier = session.user();
  std::vector<int> published;
  Subscription watching = notifier.listen(
      [&](const UserDataState& state) { published.push_back(state.deviceListWidthStatus); });
  // From 0 the steps go to 1, stay at 1, then 0, -1, and stay at -1 twice. Six calls publish three
  // times, as a step beyond an end publishes nothing.
  for (bool expand : {true, true, false, false, false, false}) notifier.expandDeviceList(expand);
  EXPECT_EQ(published, std::vector<int>({1, 0, -1}));
}

TEST_F(Session, UpdateUserDataMergesChangedFields) {
  fakes::Session session;
  auto& notifier = session.user();
  int published = 0;
  Subscription watching = notifier.listen([&](const UserDataState&) { ++published; });
  // With no record to merge into, the change is dropped and no record is created.
  notifier.updateUserData({{"email", "a@b.c"}});  // no record yet
  EXPECT_EQ(published, 0);

  notifier.login(
      {.data = UserInfoData{.mobile = QStringLiteral("1"), .userNick = QStringLiteral("n")}});
  notifier.updateUserData(nlohmann::ordered_json::object());
  // The one publication is the login's; an empty change adds none.
  EXPECT_EQ(published, 1);
  // Two known fields change in a single publication, and the unknown key is ignored without an
  // error.
  notifier.updateUserData({{"email", "a@b.c"}, {"isCheckEmail", 1}, {"unknown", true}});
  EXPECT_EQ(published, 2);
  const UserInfoData& data = *notifier.state().data;
  EXPECT_EQ(data.email, "a@b.c");
  EXPECT_EQ(data.isCheckEmail, 1);
  EXPECT_EQ(data.userNick, "n");
  EXPECT_EQ(data.mobile, "1");

  // A value of the wrong type throws and leaves the earlier value, 1, in place.
  EXPECT_THROW(notifier.updateUserData({{"isCheckEmail", "yes"}}), std::invalid_argument);
  EXPECT_EQ(notifier.state().data->isCheckEmail, 1);
  session.settle();
}

TEST(UserInfoData, JsonRoundTripWithTypeChecks) {
  const auto json = nlohmann::ordered_json::parse(
      R"({"mobile":"13800000001","gender":1,"integral":"5","userNick":null,"extra":[1]})");
  const UserInfoData data = UserInfoData::fromJson(json);
  EXPECT_EQ(data.mobile, "13800000001");
  EXPECT_EQ(data.gender, 1);
  EXPECT_EQ(data.userNick, std::nullopt);
  const auto back = data.toJson();
  // The output has a fixed set of keys: input keys it doesn't know, such as "extra", are dropped,
  // and unset fields are written as null.
  EXPECT_EQ(back.size(), 22u);  // every key, nulls included
  // Relies on ordered_json keeping insertion order; plain nlohmann::json would sort the keys.
  EXPECT_EQ(back.begin().key(), "id");
  EXPECT_TRUE(back["email"].is_null());
  EXPECT_EQ(UserInfoData::fromJson(back), data);

  // In turn: a number for text, text for a number, a fraction, 2^64-1, which overflows a signed
  // 64-bit integer, and an array in place of the object.
  for (const char* bad : {R"({"mobile":138})", R"({"gender":"1"})", R"({"gender":1.5})",
                          R"({"coupons":18446744073709551615})", R"([])"}) {
    EXPECT_THROW(UserInfoData::fromJson(nlohmann::ordered_json::parse(bad)), std::invalid_argument)
        << bad;
  }
}

TEST_F(Session, ForcedLogoutWithoutProvidersOnlyShowsTheOverlayAndTheLoginDialog) {
  QStringList calls;
  fakes::DialogLog dialogs(calls);
  // No fake session exists here. A reference left set by another test would send the logout down
  // the path with providers.
  ASSERT_EQ(Global::ref, nullptr);
  fixtures::wait(Global::forceLogout());
  EXPECT_EQ(calls,
            QStringList({"showLoading 正在清理数据...", "closeLoading", "show loginDialog"}));
  EXPECT_EQ(loginsText(), R"({"13800000001":"tok-1","13800000002":"tok-2"})");
}

TEST_F(Session, ForcedLogoutForgetsTheAccountAndClearsTheSession) {
  fakes::Session session("13800000001");
  // Dialogs and session write to one log, so their order relative to each other can be checked.
  fakes::DialogLog dialogs(session.calls);
  int settingsPublished = 0;
  Subscription watching = session.container.read<GlobalDataNotifier>().listen(
      [&](const GlobalDataState&) { ++settingsPublished; });

  fixtures::wait(Global::forceLogout());
  EXPECT_EQ(session.calls.first(), "showLoading 正在清理数据...");
  // The overlay must be gone before the login dialog appears.
  EXPECT_EQ(session.calls.mid(session.calls.size() - 2),
            QStringList({"closeLoading", "show loginDialog"}));
  // This is the last clearing step, and its "done" shows that the forced logout waits for the
  // clearing, unlike logoutAndClean.
  EXPECT_TRUE(session.calls.contains("clearSelectedDeviceCloudIds done"));
  EXPECT_EQ(loginsText(), R"({"13800000002":"tok-2"})");
  // Forgetting the account's token is the one settings change of the whole logout.
  EXPECT_EQ(settingsPublished, 1);
  EXPECT_FALSE(session.user().state().isLoggedIn());
  EXPECT_EQ(session.user().state().token, "");
}

// Without a current mobile there is no entry to pick from the login list, so both stay, yet the
// flow still runs through to the login dialog.
TEST_F(Session, ForcedLogoutWithoutAUserForgetsNothing) {
  fakes::Session session;
  fakes::DialogLog dialogs(session.calls);
  fixtures::wait(Global::forceLogout());
  EXPECT_EQ(loginsText(), R"({"13800000001":"tok-1","13800000002":"tok-2"})");
  EXPECT_EQ(session.calls.last(), "show loginDialog");
}

TEST_F(Session, FailedForcedLogoutStillClosesTheOverlay) {
  fakes::Session session("13800000001", "cleanDeviceData");
  fakes::DialogLog dialogs(session.calls);
  // The error reaches the caller, but only after the overlay is closed; otherwise the loading
  // overlay would keep covering the window. The login dialog is skipped.
  EXPECT_THROW(fixtures::wait(Global::forceLogout()), std::runtime_error);
  EXPECT_EQ(session.calls.last(), "closeLoading");
  EXPECT_FALSE(session.calls.contains("show loginDialog"));
}

}  // namespace
