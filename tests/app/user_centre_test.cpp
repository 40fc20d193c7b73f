// The user centre over real parts: its tabs and pages, the settings panel with the account
// dialogs, the canvas size sent over the manager channel to a fake runner, the close behaviour
// in the settings box, and the refresh of the user record from the loopback service.
#include "account_fixture.h"
#include "bridge_fixture.h"
#include "commons/detached_task.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_switch.h"
#include "commons/widgets/varno_text_field/numeric_varno_text_field.h"
#include "screen/commons/page_left_tab.h"
#include "screen/user/hosts_management.h"
#include "screen/user/log_events_page.h"
#include "screen/user/user_center_screen.h"

namespace {

using namespace account_test;
using bridge_test::EncodableMap;
using bridge_test::EncodableValue;

// Call openScreen() or showScreen() before the part helpers, because they all read through
// `screen`. Parts are found by object name, so renaming one in the screen's code breaks the tests
// that look for it.
class UserCentreTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    // Both list endpoints answer with an empty page, so a test that opens a tab with a list has a
    // reply waiting for it.
    service.reply("GET", "/api/user/login/device/page", Reply::envelope(200, Json::array()));
    service.reply("GET", "/api/user/login/info/page", Reply::envelope(200, Json::array()));
  }
  void TearDown() override {
    // The screen was built on the base's container, so it is destroyed and its events are settled
    // before the base's own teardown runs.
    screen.reset();
    settle();
    AccountTest::TearDown();
  }

  // Logged in; the server's user record is `record` (with the account's mobile), which the
  // screen's first showing fetches.
  void openScreen(PersistentData::Fields fields = {}, Json record = Json::object()) {
    open(std::move(fields), QStringLiteral("13800000001"));
    // The mobile matches the number logged in with, whatever the caller's record holds. The nick
    // is filled in only when missing, which is why a record without one shows "nick".
    record["mobile"] = "13800000001";
    if (!record.contains("userNick")) record["userNick"] = "nick";
    // The answer has to be in place before the screen is shown, since that showing sends the
    // request.
    answer("GET", "/api/user/info", 200, record);
    showScreen();
  }
  void showScreen() {
    // Earlier requests are dropped so that a count above zero can only come from the new screen.
    // When a screen already exists, the new one is built first and the assignment then destroys
    // the old one.
    service.clearRequests();
    screen = std::make_unique<UserCenterScreen>(container());
    screen->resize(1200, 800);
    screen->show();
    // Both halves are needed: before the fetch begins nothing need be loading yet, so `!loading()`
    // alone could end the wait too early. A failed ASSERT leaves only this helper; the calling
    // test goes on.
    ASSERT_TRUE(waitUntil([this] { return service.requestCount() > 0 && !loading(); }));
    settle();
  }

  // Null when another page is current, so comparing with nullptr tells whether the settings are
  // shown.
  UserSettingsPanel* panel() { return qobject_cast<UserSettingsPanel*>(screen->currentPage()); }
  // Gives null when no child has both this name and this type. Fetch the part again after each
  // step instead of keeping the pointer, because a rebuild replaces the widget.
  template <class T = QWidget>
  T* part(const QString& name) {
    settle();  // parts built again replace the old ones after the event
    return screen->findChild<T*>(name);
  }
  QString textOf(const QString& name) {
    auto* label = part<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
  }
  void closeDialog(const QString& tag) {
    // The dismissal is started without being awaited; time is then moved on by a second and events
    // are settled before the caller continues.
    startDetached(VarnoDialog::dismiss(tag));
    advance(1s);
    settle();
  }
  bool checked(const QString& name) { return part<VarnoCheckbox>(name)->value(); }
  // A missing part records a failure and returns from here only, so the test's later expectations
  // still run. The settle lets the tap take effect before they do.
  void tapPart(const QString& name) {
    QWidget* widget = part(name);
    ASSERT_NE(widget, nullptr) << name.toStdString();
    tap(widget);
    settle();
  }
  // Types over the field's whole text, as a user who selected it; "" erases it.
  void typeSize(const QString& name, const QString& text) {
    auto* field = part<NumericVarnoTextField>(name);
    field->input()->setFocus();
    field->input()->selectAll();
    // keyClicks() with an empty text would press no key and leave the old text, so erasing needs a
    // Backspace on the selection.
    if (text.isEmpty()) {
      QTest::keyClick(field->input(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(field->input(), text);
    }
    settle();
  }
  // The stored text holds the box number, the width and the height: "3,720,1080" is preset 3 and
  // "4,500,2560" the custom box. It is "-1" once the chosen box is unticked. The setting must hold
  // a text, since the result of get() is dereferenced.
  static QString resolution() {
    return *Global::getPersistentData(QStringLiteral("resolution")).get<QString>();
  }
  // The canvas sizes the runner received since the last call, as "width x height".
  QStringList sentSizes() {
    QCoreApplication::processEvents();
    return sizesSoFar(true);
  }
  // Without `clear` the calls stay recorded, so a waitUntil() condition can ask again and again
  // without losing any.
  QStringList sizesSoFar(bool clear = false) {
    QStringList sizes;
    for (const bridge_test::RunnerCall& call : runner.calls) {
      // Any other method that reaches the runner fails the test here, so these tests also show
      // that nothing else is sent on the channel meanwhile.
      EXPECT_EQ(call.method, "SetInitCanvasSize");
      const auto& map = std::get<EncodableMap>(call.arguments);
      // Both numbers must arrive as int32: std::get throws on another kind, an int64 included, and
      // at() throws when the key is missing.
      sizes << QStringLiteral("%1x%2")
                   .arg(std::get<std::int32_t>(map.at(EncodableValue("width"))))
                   .arg(std::get<std::int32_t>(map.at(EncodableValue("height"))));
    }
    if (clear) runner.calls.clear();
    return sizes;
  }

  // Declared before `screen`, so it is destroyed after it and the screen never outlives the runner
  // it sends to.
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  std::unique_ptr<UserCenterScreen> screen;
};

// A secondVerifyStatus of 0 means the verification is on and adds the fourth tab; 1 means it is
// off and leaves three.
TEST_F(UserCentreTest, TabsFollowTheVerificationAndPagesStartAfresh) {
  openScreen({}, {{"secondVerifyStatus", 1}});
  EXPECT_EQ(screen->tabLabels(), QStringList({"设置", "订单管理", "登录事件"}));
  EXPECT_NE(panel(), nullptr);

  user().updateUserData({{"secondVerifyStatus", 0}});
  // Read without a settle first, so the labels have to follow the record at once. The tab widgets
  // are counted after part() has settled.
  EXPECT_EQ(screen->tabLabels(), QStringList({"设置", "订单管理", "登录事件", "设备管理"}));
  auto* tabs = part("userCenterTabs");
  ASSERT_EQ(tabs->findChildren<PageLeftTab*>().size(), 4);

  const struct {
    int index;
    const char* page;
  } pages[] = {{1, "UserOrderPage"}, {2, "LogEventsPage"}, {3, "HostsManagement"}};
  for (const auto& p : pages) {
    tapPart(QStringLiteral("tab%1").arg(p.index));
    EXPECT_EQ(screen->selectedIndex(), p.index);
    // The name comes from the meta object, so a page class without its own Q_OBJECT would report
    // its base class and fail here.
    EXPECT_STREQ(screen->currentPage()->metaObject()->className(), p.page);
    EXPECT_TRUE(part<PageLeftTab>(QStringLiteral("tab%1").arg(p.index))->isSelected());
  }
  // Leaving and reopening a tab makes its page anew, which asks the server again.
  QPointer<QWidget> hosts = screen->currentPage();
  // The loop ended on tab 3, so `hosts` points to the first device page. A QPointer turns null
  // when its object is deleted, which is how the test sees that the page was not reused.
  service.clearRequests();
  tapPart("tab0");
  tapPart("tab3");
  settle();
  EXPECT_TRUE(hosts.isNull());
  // An ASSERT, because the next line reads the first request and must not run on an empty list.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(30)));
  EXPECT_EQ(service.requests()[0].path, "/api/user/login/device/page");

  // A tap on the selected tab keeps its page, which asks the server nothing again.
  QPointer<QWidget> kept = screen->currentPage();
  // Settling before the requests are cleared keeps late ones of the page just opened from being
  // counted against the tap.
  settle();
  service.clearRequests();
  tapPart("tab3");
  EXPECT_FALSE(kept.isNull());
  EXPECT_EQ(screen->currentPage(), kept.data());
  EXPECT_TRUE(part<PageLeftTab>("tab3")->isSelected());
  EXPECT_EQ(service.requestCount(), 0u);

  // Turning the verification off takes its tab away, and its page with it.
  user().updateUserData({{"secondVerifyStatus", 1}});
  // Tab 3 was selected and no longer exists, so the selection falls back to index 0 and the
  // settings panel.
  settle();
  EXPECT_EQ(screen->tabLabels().size(), 3);
  EXPECT_EQ(screen->selectedIndex(), 0);
  EXPECT_NE(panel(), nullptr);
}

TEST_F(UserCentreTest, AccountBlockShowsWhatTheRecordHas) {
  struct Case {
    const char* name;
    Json record;
    bool logout;  // no record at all
    const char* nick;
    const char* userNo;
    bool changePassword;
    bool emailParts;
    const char* verification;
  };
  // The second record's e-mail has spaces around it, yet the label is expected without them. The
  // third has an e-mail too, but isCheckEmail 0 hides both e-mail parts while the password link
  // stays.
  const Case cases[] = {
      {"no record", Json::object(), true, "请设置", "No. 未知", false, false, "已关闭"},
      {"verified e-mail",
       {{"userNick", "小明"},
        {"userNo", "U100"},
        {"email", " a@b.cn "},
        {"isCheckEmail", 1},
        {"secondVerifyStatus", 0}},
       false,
       "小明",
       "No. U100",
       true,
       true,
       "已开启"},
      {"e-mail not verified",
       {{"userNo", "U100"}, {"email", "a@b.cn"}, {"isCheckEmail", 0}, {"secondVerifyStatus", 1}},
       false,
       "nick",
       "No. U100",
       true,
       false,
       "已关闭"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openScreen({}, c.record);
    // openScreen() always logs in, so the case without a record logs out once the screen is up.
    if (c.logout) {
      user().logoutAndClean();
      settle();
    }
    EXPECT_EQ(textOf("nick"), c.nick);
    EXPECT_EQ(textOf("userNo"), c.userNo);
    EXPECT_EQ(part("changePassword") != nullptr, c.changePassword);
    EXPECT_EQ(part("emailSetting") != nullptr, c.emailParts);
    EXPECT_EQ(part("email") != nullptr, c.emailParts);
    if (c.emailParts) {
      EXPECT_EQ(textOf("email"), "邮箱: a@b.cn");
    }
    EXPECT_NE(part("securityCode"), nullptr);
    EXPECT_EQ(textOf("verificationState"), c.verification);
    EXPECT_EQ(screen->tabLabels().size(), QString(c.verification) == "已开启" ? 4 : 3);
    // The screen goes first, then the fixture is reset, so the next case can open and log in
    // afresh.
    screen.reset();
    reset();
  }
}

TEST_F(UserCentreTest, AccountControlsOpenTheirDialogs) {
  openScreen({}, {{"email", "a@b.cn"}, {"isCheckEmail", 1}, {"secondVerifyStatus", 0}});
  const struct {
    const char* control;
    const char* tag;
  } cases[] = {{"changePassword", "resetPasswordDialog"},
               {"emailSetting", "CheckEmailDialog"},
               {"securityCode", "SecurityCodeDialog"},
               {"switchAccount", "switchUserDialog"},
               {"verificationSwitch", "verificationConfigDialog"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    // Controls that are labels react to their link, so the signal is emitted directly; the others
    // get a real tap.
    if (auto* link = part<QLabel>(c.control)) {
      emit link->linkActivated(QStringLiteral("#"));
    } else {
      tapPart(c.control);
    }
    settle();
    EXPECT_TRUE(tags().contains(c.tag)) << tags().join(",").toStdString();
    closeDialog(c.tag);
  }
  // The switch waits for the dialog: tapping it changes nothing by itself.
  EXPECT_TRUE(part<VarnoSwitch>("verificationSwitch")->value());

  part<VarnoTextButton>("logout")->click();
  settle();
  EXPECT_FALSE(user().state().isLoggedIn());
  EXPECT_EQ(textOf("nick"), "请设置");
}

TEST_F(UserCentreTest, CanvasSizeIsStoredAndSent) {
  // The stored text starts empty, so no box is ticked; "-1" has the same look later in this test.
  openScreen({.resolution = QString()});
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(checked(QStringLiteral("preset%1").arg(n)));
  EXPECT_FALSE(checked("custom"));
  EXPECT_EQ(part<NumericVarnoTextField>("customWidth")->text(), "");

  // Typing while the custom box is unchecked stores and sends nothing.
  typeSize("customWidth", "500");
  EXPECT_EQ(resolution(), "");
  EXPECT_TRUE(sentSizes().isEmpty());
  // Emptied again so that ticking the box starts from blank fields, which gives "4,," below.
  typeSize("customWidth", "");

  tapPart("custom");
  EXPECT_EQ(resolution(), "4,,");
  EXPECT_TRUE(waitUntil([this] { return !runner.calls.empty(); }));
  // The empty width and height of "4,," count as 0, both in what is sent and in the fields.
  EXPECT_EQ(sentSizes(), QStringList({"0x0"}));
  EXPECT_EQ(part<NumericVarnoTextField>("customWidth")->text(), "0");
  EXPECT_EQ(part<NumericVarnoTextField>("customHeight")->text(), "0");
  EXPECT_TRUE(checked("custom"));

  typeSize("customWidth", "500");
  typeSize("customHeight", "9000");  // above the maximum: the field puts 2560
  EXPECT_EQ(resolution(), "4,500,2560");
  // Typing may send several sizes, so only the last one counts. While none has arrived the index
  // is -1, for which value() returns an empty text instead of failing.
  EXPECT_TRUE(
      waitUntil([this] { return sizesSoFar().value(sizesSoFar().size() - 1) == "500x2560"; }));
  // Drops the sizes sent while typing, so that the next check sees the preset's alone.
  sentSizes();

  tapPart("preset3");
  EXPECT_EQ(resolution(), "3,720,1080");
  EXPECT_TRUE(waitUntil([this] { return !runner.calls.empty(); }));
  EXPECT_EQ(sentSizes(), QStringList({"720x1080"}));
  EXPECT_TRUE(checked("preset3"));
  EXPECT_FALSE(checked("custom"));
  EXPECT_EQ(part<NumericVarnoTextField>("customWidth")->text(), "");

  // A second tap on the ticked preset unticks it: "-1" is stored and 0x0 is sent, as for a custom
  // box without numbers.
  tapPart("preset3");
  EXPECT_EQ(resolution(), "-1");
  EXPECT_TRUE(waitUntil([this] { return !runner.calls.empty(); }));
  EXPECT_EQ(sentSizes(), QStringList({"0x0"}));
  EXPECT_FALSE(checked("preset3"));
}

TEST_F(UserCentreTest, StoredCustomSizeReadsBackWithNonNumbersAsZero) {
  openScreen({.resolution = QStringLiteral("4,abc,900")});
  EXPECT_TRUE(checked("custom"));
  EXPECT_EQ(part<NumericVarnoTextField>("customWidth")->text(), "0");
  EXPECT_EQ(part<NumericVarnoTextField>("customHeight")->text(), "900");
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(checked(QStringLiteral("preset%1").arg(n)));
}

TEST_F(UserCentreTest, CloseChoiceBoxesAlwaysDisagree) {
  openScreen({.quitOnClose = false});
  EXPECT_FALSE(checked("quitProgram"));
  EXPECT_TRUE(checked("minimizeToTray"));
  // One setting stands behind both boxes, so unticking this one sets quitOnClose to true and ticks
  // the other.
  tapPart("minimizeToTray");
  EXPECT_TRUE(folder.record()->quitOnClose());
  EXPECT_TRUE(checked("quitProgram"));
  EXPECT_FALSE(checked("minimizeToTray"));
  tapPart("quitProgram");
  EXPECT_FALSE(folder.record()->quitOnClose());
  EXPECT_TRUE(checked("minimizeToTray"));
}

TEST_F(UserCentreTest, FirstShowRefreshesTheRecord) {
  open({}, QStringLiteral("13800000001"));
  user().updateUserData({{"userNick", "old"}});
  // A failed refresh shows the server's message, ends the loading and leaves the old record in
  // place.
  answer("GET", "/api/user/info", 500, nullptr, "服务繁忙");
  showScreen();
  EXPECT_EQ(received(), std::vector<std::string>({"GET /api/user/info"}));
  EXPECT_EQ(toast(), "服务繁忙");
  EXPECT_EQ(user().state().data->userNick, "old");
  EXPECT_FALSE(loading());
  advance(3s);

  // Once per screen: showing it again asks nothing.
  service.clearRequests();
  screen->hide();
  screen->show();
  settle();
  EXPECT_EQ(service.requestCount(), 0u);

  answer("GET", "/api/user/info", 200,
         {{"mobile", "13800000001"}, {"userNick", "new"}, {"secondVerifyStatus", 0}});
  // This builds a second screen, which fetches once more; hiding and showing the first one did
  // not.
  showScreen();
  ASSERT_TRUE(waitUntil([this] { return user().state().data->userNick == "new"; }));
  EXPECT_EQ(textOf("nick"), "new");
  EXPECT_EQ(screen->tabLabels().size(), 4);
}

TEST_F(UserCentreTest, NewerVersionOffersTheUpgrade) {
  // The offered versionCode "8" is above this 7, so the check finds a newer version. The value is
  // global and is set back to 0 at the end for the tests that follow.
  Global::versionIterateNo = 7;
  openScreen();
  EXPECT_EQ(textOf("currentVersion"), "当前版本 V" + Global::version);
  EXPECT_EQ(part("upgradeLink"), nullptr);
  service.reply("GET", "/api/getVersion",
                Reply::envelope(200, {{"now", {{"versionCode", "8"}, {"versionName", "1.8"}}}}));
  part<VarnoTextButton>("checkUpgrade")->click();
  ASSERT_TRUE(waitUntil([this] { return part("upgradeLink") != nullptr; }));
  EXPECT_EQ(textOf("newVersion"), "检测到新版本");
  emit part<QLabel>("upgradeLink")->linkActivated(QStringLiteral("#"));
  settle();
  EXPECT_TRUE(tags().contains("upgradeDialog"));
  Global::versionIterateNo = 0;
}

}  // namespace
