// The end of a session met by the calls a user starts, over the application as it ships (the
// root, its container, the home frame and its dialogs) against the demo service. The account logs
// in on another computer, which ends this computer's session; the next call this computer makes
// meets the answer that says so. Whichever call meets it (the sync of the phones, the order list,
// the login events, a push from the cloud disk), the offline notice "下线通知" opens above the
// login dialog and nothing else shows: no toast, no notice, no other dialog, and the log has no
// uncaught error. A call whose answer comes only after the user logged out shows nothing at all.
// A switch of account to a remembered account whose token the service refuses shows its own
// failure after that notice, and its dialog stays drawn whole over the page.
// The runner is a fake that records the manager channel's calls: this program hosts no runner.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <functional>

#include "bridge_fixture.h"
#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_text_button.h"
#include "demo_data.h"
#include "demo_service.h"
#include "gate.h"
#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/global_data.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "screen/cloud/cloud_file_list.h"
#include "screen/dialog/confirmation/offline_confirmation_dialog.h"
#include "screen/dialog/switch_user_dialog.h"
#include "screen/home_screen.h"
#include "screen/user/user_center_screen.h"
#include "settings_fixture.h"
#include "shipped_app.h"

namespace session_end_calls_test {
namespace {

using demo_service::DemoService;
using demo_service::Json;
using test_support::runTask;

constexpr int kHang = 30000;  // only bounds a hang
const QString kNotice = QString::fromLatin1(OfflineConfirmationDialog::tag);
const QString kMarker = QStringLiteral("— the end of what the step showed —");

// Every toast and notice shown while it lives, in order ("toast text", "notice text"). The
// overlays stay the window's: only their showing is watched.
class ShownOverlays : public QObject {
 public:
  ShownOverlays() { QCoreApplication::instance()->installEventFilter(this); }
  ~ShownOverlays() override { QCoreApplication::instance()->removeEventFilter(this); }

  // Shows a toast of its own and waits until it has shown: toasts show in the order they were
  // asked for, so every one the step asked for before has shown by then. What was shown
  // besides it, in order.
  QStringList drain() {
    startDetached(VarnoDialog::showToast(kMarker));
    const QString marker = QStringLiteral("toast ") + kMarker;
    EXPECT_TRUE(QTest::qWaitFor([this, &marker] { return _shown.contains(marker); }, kHang));
    QStringList others = _shown;
    others.removeAll(marker);
    _shown.clear();
    return others;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (const auto* toast = qobject_cast<const VarnoToastWidget*>(watched)) {
      _shown << QStringLiteral("toast ") + toast->message();
      order << QStringLiteral("toast ") + toast->message();
    } else if (const auto* notice = qobject_cast<const VarnoNotifyWidget*>(watched)) {
      _shown << QStringLiteral("notice ") + notice->message();
    } else if (qobject_cast<const OfflineConfirmationDialog*>(watched) != nullptr) {
      order << QStringLiteral("下线通知");
    }
    return false;
  }

 public:
  // The toasts and the offline notices, in the order they showed.
  QStringList order;

 private:
  QStringList _shown;
};

// One file of the account's cloud disk, for the push.
demo_service::State withACloudFile() {
  demo_service::State state = demo_service::seedState();
  state.cloudFiles[demo_service::kDemoMobile] =
      Json::array({Json{{"id", "71001"},
                        {"appName", "报表.pdf"},
                        {"fileUrl", "http://files.example/1"},
                        {"fileMd5", std::string(32, 'a')},
                        {"storage", 1024},
                        {"status", 1},
                        {"fileType", 2}}});
  return state;
}

class SessionEndCalls : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});
    QDir(folder.app.path()).mkpath(QStringLiteral("logs"));
    bridge_test::hub();
    WindowsManagerChannel::initialize();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    app = shell_test::showShippedApp(windowCalls, tray);
    ASSERT_NE(app, nullptr);
    home = qobject_cast<HomeScreen*>(app->home());
    ASSERT_TRUE(waitFor([] { return dialogOpen(login_dialog::tag); }));
  }
  void TearDown() override {
    hold->release();
    // The runner's answers to what a logout sent (its clearing of the previews) reach the
    // application while it still lives: the steps awaiting them belong to its notifiers.
    bridge_test::messengerRoundTrip();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bridge_test::messengerRoundTrip();
    Global::apiBase.clear();
    Global::closeDatabase();
    service.stop();
  }

 public:
  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHang); }
  static bool dialogOpen(const QString& tag) {
    return OverlayHost::instance().dialogTags().contains(tag);
  }
  static bool loading() { return OverlayHost::instance().loadingContent() != nullptr; }
  UserDataNotifier& session() { return app->container().read<UserDataNotifier>(); }

  // Logs the account in as the code login does: the session cleared, the service's token, the
  // user record; the login dialog closes on the device page. `token` gets the session's token.
  void logIn(const char* mobile = demo_service::kDemoMobile, QString* token = nullptr) {
    runTask(session().switchUser());
    const BaseResponse answer = runTask(user_module::smsLogin(
        QString::fromLatin1(mobile), QString::fromLatin1(demo_service::kFixedCode), 0));
    ASSERT_TRUE(answer.isSuccess()) << answer.msg.value_or("").toStdString();
    const QString given = QString::fromStdString(answer.data["token"].get<std::string>());
    if (token != nullptr) *token = given;
    session().login({.token = given});
    session().login(
        {.data = UserInfoData{.mobile = QString::fromLatin1(mobile), .secondVerifyStatus = 0}});
    for (const QString& tag : {login_dialog::tag, kNotice}) {
      if (dialogOpen(tag)) startDetached(VarnoDialog::dismiss(tag));
    }
    ASSERT_TRUE(waitFor([this] {
      return OverlayHost::instance().dialogTags().isEmpty() && !loading() &&
             app->container().read<HomePageNotifier>().state().activePage == 0;
    }));
  }

  // The same account logs in on another computer: this computer's session is over.
  void logInElsewhere() {
    httplib::Client elsewhere(service.baseUrl());
    const auto answer =
        elsewhere.Post("/api/login/v2?mobile=" + std::string(demo_service::kDemoMobile) +
                           "&password=" + demo_service::kDemoPassword,
                       {{"devicesId", "OTHER-PC"}}, "", "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(Json::parse(answer->body)["code"], 200);
  }

  void openHomePage(const char* key, int index) {
    runTask(app->container().read<HomePageNotifier>().switchActivePage(QString::fromLatin1(key)));
    ASSERT_TRUE(
        waitFor([&] { return home->page(index) != nullptr && home->page(index)->isVisible(); }));
  }
  UserCenterScreen* userCentre() {
    openHomePage("user", 4);
    return qobject_cast<UserCenterScreen*>(home->page(4));
  }

  // The device page's refresh button ("刷新"), pressed.
  void refreshPhones() {
    QPushButton* refresh = nullptr;
    for (QPushButton* button : home->findChildren<QPushButton*>()) {
      if (button->toolTip() == QStringLiteral("刷新") && button->isVisible()) refresh = button;
    }
    ASSERT_NE(refresh, nullptr);
    refresh->click();
  }

  // A phone the account may push to, placed in the control area and ticked there, and the cloud
  // page open with the file's card, whose button "推送" pushes the file to the ticked phones.
  void readyToPush() {
    refreshPhones();
    DeviceDataNotifier& data = app->container().read<DeviceDataNotifier>();
    const auto phones = [&data] {
      return runTask(data.state().getDevicesInGroup(QStringLiteral("all")));
    };
    ASSERT_TRUE(waitFor([&] { return !loading() && !phones().empty(); }));
    std::optional<Device> phone;
    for (const Device& device : phones()) {
      if (device.authType == 0 && device.freezeStatus != 1 && device.cloudId) {
        phone = device;
        break;
      }
    }
    ASSERT_TRUE(phone.has_value());
    runTask(data.selectDevices({*phone}, true));
    runTask(app->container().read<DeviceManagerNotifier>().selectDevices({*phone}, true));
    openHomePage("cloud", 2);
    ASSERT_TRUE(waitFor([this] { return pushButton() != nullptr; }));
  }
  // The file card's button "推送" as the cloud page shows it now.
  VarnoTextButton* pushButton() const {
    for (auto* card : home->page(2)->findChildren<CloudFileItem*>()) {
      for (auto* button : card->findChildren<VarnoTextButton*>()) {
        if (button->text() == QStringLiteral("推送") && button->isVisible()) return button;
      }
    }
    return nullptr;
  }

  // Makes the account the newest remembered login with this token, as a login with automatic
  // login chosen does.
  void remember(const char* mobile, const QString& token) {
    app->container().read<GlobalDataNotifier>().setPersistentData(
        QStringLiteral("userToken"),
        SettingValue::map({{QStringLiteral("user"), QString::fromLatin1(mobile)},
                           {QStringLiteral("token"), token}}));
  }
  static std::optional<QString> rememberedToken(const char* mobile) {
    const SettingValue token =
        Global::getPersistentData(QStringLiteral("userToken"), QString::fromLatin1(mobile));
    return token.get<QString>() ? std::optional<QString>(*token.get<QString>()) : std::nullopt;
  }

  // The user centre's "切换账号", and the dialog it shows.
  SwitchUserDialog* openSwitchUserDialog() {
    UserCenterScreen* centre = userCentre();
    if (centre == nullptr) return nullptr;
    auto* button = centre->findChild<QAbstractButton*>(QStringLiteral("switchAccount"));
    if (button == nullptr) return nullptr;
    button->click();
    if (!waitFor([] { return dialogOpen(QString::fromLatin1(SwitchUserDialog::tag)); })) {
      return nullptr;
    }
    const QList<QWidget*> contents = OverlayHost::instance().dialogContents();
    return contents.isEmpty() ? nullptr : qobject_cast<SwitchUserDialog*>(contents.last());
  }

  // The text of the application log once every entry is written.
  QString appLog() const {
    BrixLogs::flush();
    QFile file(folder.app.file("logs/rendering.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // The title and texts of the open dialog under `tag`.
  static QStringList dialogTexts(const char* tag) {
    QStringList texts;
    const QStringList tags = OverlayHost::instance().dialogTags();
    const QList<QWidget*> contents = OverlayHost::instance().dialogContents();
    for (int i = 0; i < tags.size(); ++i) {
      if (tags[i] != QString::fromLatin1(tag) || contents[i] == nullptr) continue;
      if (const auto* box = qobject_cast<const VarnoDialogBox*>(contents[i])) {
        texts << box->options().title.value_or(QString());
      }
      for (const QLabel* label : contents[i]->findChildren<QLabel*>()) texts << label->text();
    }
    return texts;
  }

  fixtures::SettingsFolder folder;
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  DemoService service{withACloudFile()};
  // Holds the answers of one route until released.
  std::shared_ptr<test_support::Gate> hold = std::make_shared<test_support::Gate>();
  QStringList windowCalls;
  std::shared_ptr<shell_test::FakeTray::Seen> tray = std::make_shared<shell_test::FakeTray::Seen>();
  std::unique_ptr<MyApp> app;
  HomeScreen* home = nullptr;
  ShownOverlays shown;
};

// A call the user starts, and what readies it while the session still holds.
struct Caller {
  const char* name;
  std::function<void(SessionEndCalls&)> ready;
  std::function<void(SessionEndCalls&)> call;
};

TEST_F(SessionEndCalls, AForcedLogoutMetByACallShowsItsNoticeAndNothingElse) {
  const Caller callers[] = {
      {"the sync of the phones", [](SessionEndCalls&) {},
       [](SessionEndCalls& t) { t.refreshPhones(); }},
      {"the order list", [](SessionEndCalls& t) { ASSERT_NE(t.userCentre(), nullptr); },
       [](SessionEndCalls& t) { t.userCentre()->selectTab(1); }},
      {"the login events", [](SessionEndCalls& t) { ASSERT_NE(t.userCentre(), nullptr); },
       [](SessionEndCalls& t) { t.userCentre()->selectTab(2); }},
      {"a push from the cloud disk", [](SessionEndCalls& t) { t.readyToPush(); },
       [](SessionEndCalls& t) { t.pushButton()->click(); }},
  };
  for (const Caller& caller : callers) {
    SCOPED_TRACE(caller.name);
    logIn();
    caller.ready(*this);
    ASSERT_TRUE(waitFor([] { return !loading(); }));
    (void)shown.drain();  // what the readying showed is not the call's

    logInElsewhere();
    caller.call(*this);
    ASSERT_TRUE(waitFor([] { return dialogOpen(kNotice); }));
    const QStringList others = shown.drain();
    EXPECT_TRUE(others.isEmpty()) << others.join(" | ").toStdString();
    EXPECT_EQ(OverlayHost::instance().dialogTags(), QStringList({login_dialog::tag, kNotice}));
    const QStringList notice = dialogTexts(OfflineConfirmationDialog::tag);
    EXPECT_TRUE(notice.contains(QStringLiteral("下线通知"))) << notice.join(" | ").toStdString();
    EXPECT_TRUE(notice.join(' ').contains(QStringLiteral("另一台电脑(PC客户端)")))
        << notice.join(" | ").toStdString();
    EXPECT_TRUE(waitFor([] { return !loading(); }));
    EXPECT_FALSE(session().state().isLoggedIn());
  }
  // The calls the session's end cut short are no errors nobody caught.
  EXPECT_FALSE(appLog().contains(QStringLiteral("DuVodora report error.")))
      << appLog().toStdString();
}

// The sync of the phones, as the refresh button starts it; the service holds its answer for the
// phone list until the user has logged out, and then sends a list the sync cannot read, or says
// that a login elsewhere ended the session.
TEST_F(SessionEndCalls, AnAnswerThatComesAfterTheLogoutShowsNothing) {
  const struct {
    const char* name;
    Json answer;
  } answers[] = {
      {"an answer the sync cannot read",
       Json{{"code", 200}, {"msg", "ok"}, {"data", {{"rows", 1}}}}},
      {"the session ended elsewhere",
       Json{{"code", 401},
            {"msg", "登录已失效，请重新登录"},
            {"data", {{"outType", 1}, {"clientType", 5}, {"deviceName", "另一台电脑"}}}}},
  };
  for (const auto& late : answers) {
    SCOPED_TRACE(late.name);
    hold = std::make_shared<test_support::Gate>();
    service.add(
        "GET", "/api/userProduct/rewShiftList", DemoService::Access::open,
        [held = hold, answer = late.answer](demo_service::State&, const demo_service::Call&) {
          held->wait();
          return answer;
        });
    logIn();
    (void)shown.drain();

    auto syncing = app->container().read<DeviceDataNotifier>().syncDevicesData();
    ASSERT_TRUE(waitFor([this] { return hold->arrived() > 0; }));
    session().logoutAndClean();
    hold->release();
    try {
      runTask(std::move(syncing));
    } catch (...) {
      // How the step ends is its caller's business; what it shows is the user's.
    }
    const QStringList others = shown.drain();
    EXPECT_TRUE(others.isEmpty()) << others.join(" | ").toStdString();
    EXPECT_TRUE(OverlayHost::instance().dialogTags().isEmpty())
        << OverlayHost::instance().dialogTags().join(", ").toStdString();
    EXPECT_TRUE(waitFor([] { return !loading(); }));
  }
}

// How many pixels inside `dialog`'s box (its rounded corners left out) the window's surface
// shows other than the dialog's own drawing: what was painted over it.
int pixelsPaintedOver(QWidget* dialog) {
  QWidget* window = dialog->window();
  const QImage shown =
      window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage own = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint origin = dialog->mapTo(window, QPoint(0, 0));
  constexpr int kCorner = 12;
  int differing = 0;
  for (int y = kCorner; y < own.height() - kCorner; ++y) {
    for (int x = kCorner; x < own.width() - kCorner; ++x) {
      if (own.pixel(x, y) != shown.pixel(origin + QPoint(x, y))) ++differing;
    }
  }
  return differing;
}

// "切换账号" from the user centre to a remembered account whose token the service no longer
// takes, while the device page shows its guidance (no phone placed). A token the service never
// gave out is refused without a data map: only the switch fails, and its dialog stays open,
// drawn whole over the device page the switch returned to. A session that a login elsewhere
// ended is refused with one: the forced logout and its offline notice come first, then the
// switch's failure. Either way the account leaves the remembered logins.
TEST_F(SessionEndCalls, ASwitchToARefusedAccountFailsAfterTheSessionsEnd) {
  const char* first = demo_service::kDemoMobile;
  const char* second = demo_service::kSecondMobile;
  const QString failed = QStringLiteral("toast 获取用户信息失败: 登录已失效，请重新登录");
  const QString switchTag = QString::fromLatin1(SwitchUserDialog::tag);
  const struct {
    const char* name;
    bool endedElsewhere;
  } cases[] = {{"a token never given out", false}, {"a session ended elsewhere", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->container().read<GlobalDataNotifier>().setPersistentData(QStringLiteral("loginList"),
                                                                  SettingValue());
    QString firstToken = QStringLiteral("demo-never-given");
    if (c.endedElsewhere) logIn(first, &firstToken);
    remember(first, firstToken);
    QString secondToken;
    logIn(second, &secondToken);
    remember(second, secondToken);
    if (c.endedElsewhere) logInElsewhere();
    ASSERT_TRUE(waitFor([] { return !loading(); }));
    (void)shown.drain();
    shown.order.clear();

    SwitchUserDialog* dialog = openSwitchUserDialog();
    ASSERT_NE(dialog, nullptr);
    auto* row = dialog->findChild<SwitchUserItem*>(QString::fromLatin1(first));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown.order.contains(failed) && !loading(); }))
        << shown.order.join(" | ").toStdString();

    EXPECT_EQ(shown.order, c.endedElsewhere ? QStringList({QStringLiteral("下线通知"), failed})
                                            : QStringList({failed}));
    EXPECT_EQ(OverlayHost::instance().dialogTags(),
              c.endedElsewhere ? QStringList({switchTag, login_dialog::tag, kNotice})
                               : QStringList({switchTag}));
    EXPECT_EQ(rememberedToken(first), std::nullopt);
    EXPECT_EQ(rememberedToken(second), secondToken);
    EXPECT_FALSE(session().state().isLoggedIn());
    // The switch returned to the device page, which shows its guidance.
    QWidget* guidance = home->findChild<QWidget*>(QStringLiteral("EmptyGuidance"));
    ASSERT_NE(guidance, nullptr);
    EXPECT_TRUE(guidance->isVisible());

    if (!c.endedElsewhere) {
      // Once the toast has gone, nothing of the page shows through the dialog.
      ASSERT_TRUE(waitFor([] {
        return OverlayHost::instance().toastContent() == nullptr &&
               OverlayHost::instance().queuedToasts() == 0;
      }));
      EXPECT_TRUE(waitFor([dialog] { return pixelsPaintedOver(dialog) == 0; }))
          << pixelsPaintedOver(dialog) << " pixels of the dialog show something else";
    }
    for (const QString& tag : OverlayHost::instance().dialogTags()) {
      startDetached(VarnoDialog::dismiss(tag));
    }
    ASSERT_TRUE(waitFor([] { return OverlayHost::instance().dialogTags().isEmpty(); }));
  }
}

}  // namespace
}  // namespace session_end_calls_test
