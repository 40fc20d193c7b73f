// Every window the application can have open when a session ends, over the application as it
// ships (the root, its container, the real home frame, dialogs and overlays) against the demo
// service with two accounts, crossed with the ways a user ends a session: "退出登录" in "设置",
// a switch in the switch-user dialog, a forced logout by the service's answer (the account was
// logged in elsewhere), and a second login's clearing (the login dialog of the switch-user
// dialog's add row). The first account opens every window until it shows what is the account's
// own; after the end none of them is open but the client's own upgrade, their openers got no
// result, the first account's session was cleared before the next account's token came, no frame
// drawn from the end on (toasts that were queued included) shows anything of the first account,
// and what is open is what the end opens for the next account.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>
#include <optional>

#include "bridge_fixture.h"
#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/overlay/overlay_layer.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_checkbox.h"
#include "commons/widgets/varno_combo_box.h"
#include "commons/widgets/varno_date_range_picker.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_text_field/varno_text_field.h"
#include "database/app_database.h"
#include "database/device_group_info.h"
#include "demo_data.h"
#include "demo_service.h"
#include "provider/device_cloud.h"
#include "provider/device_data_sync.h"
#include "provider/device_dialog_args.h"
#include "provider/device_dialog_builders.h"
#include "provider/global_data.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/scheduled_task.h"
#include "provider/user_data.h"
#include "run_task.h"
#include "screen/cloud/cloud_file_select.h"
#include "screen/cloud/cloud_page_dialogs.h"
#include "screen/cloud/cloud_widgets.h"
#include "screen/commons/close_windows_button.h"
#include "screen/device/auth/device_auth_success_dialog.h"
#include "screen/device/auth/devices_auth_instructions_dialog.h"
#include "screen/device/list/device_item.h"
#include "screen/device/operation/device_batch_custom_confirmation_dialog.h"
#include "screen/device/transfer/devices_transfer_confirmation_dialogs.h"
#include "screen/dialog/confirmation/weak_password_confirmation_dialog.h"
#include "screen/dialog/pc_upgrading_dialog.h"
#include "screen/dialog/switch_user_dialog.h"
#include "screen/home_screen.h"
#include "screen/purchase/order_submission.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/account/account_login.h"
#include "screen/user/remove_trust_host_confirmation_dialog.h"
#include "screen/user/user_settings_panel.h"
#include "settings_fixture.h"
#include "shell/my_app.h"
#include "shell_fakes.h"
#include "shipped_app.h"
#include "type_text.h"
#include "widget_texts.h"

namespace session_windows_test {
namespace {

using demo_service::Json;

constexpr int kHang = 30000;  // only bounds a hang

const QString kFirst = QString::fromLatin1(demo_service::kDemoMobile);
const QString kSecond = QString::fromLatin1(demo_service::kSecondMobile);
const QString kPassword = QString::fromLatin1(demo_service::kDemoPassword);

// What the first account has that the second has not, as its windows show it.
const char* const kPhoneName = "甲的主力机";          // its first phone, "100001"
const char* const kClipboardText = "甲的剪贴板文字";  // that phone's clipboard
const char* const kCloudFile = "甲的报表.pdf";        // its cloud disk
const char* const kPrefix = "甲的前缀";               // typed into the batch rename
const char* const kTransferNo = "ZY20261201000001";   // its transfer
const char* const kTransferredCode = "VY300001";      // the phone that transfer moved
const char* const kRestartCode = "VY100014";          // a phone of its scheduled restart
const char* const kRestartCount = "/共10次";          // that restart's count, in its list
const char* const kLentPhone = "已借出";              // the phone it lent out
const char* const kUnpaid = "甲待付的套餐";           // an order it is paying
const char* const kDownload = "甲的下载.txt";         // a file of its clipboard

demo_service::State twoAccounts() {
  demo_service::State state = demo_service::seedState();
  // The second account logs in without a second verification.
  state.accounts[demo_service::kSecondMobile].secondVerifyStatus = 1;
  // The first has its e-mail verified: "设置" offers "邮箱设置".
  state.accounts[demo_service::kDemoMobile].isCheckEmail = 1;
  state.phones[0].record["name"] = kPhoneName;
  state.clipboards["100001"] = Json::array({Json{{"createTime", "2026-01-01 10:00:00"},
                                                 {"content", kClipboardText},
                                                 {"fileType", 0},
                                                 {"fileName", nullptr},
                                                 {"fileUrl", nullptr}}});
  state.cloudFiles[demo_service::kDemoMobile] =
      Json::array({Json{{"id", "71001"},
                        {"appName", kCloudFile},
                        {"fileUrl", "http://files.example/71001"},
                        {"fileMd5", std::string(32, 'a')},
                        {"storage", 1024},
                        {"status", 1},
                        {"fileType", 2}}});
  return state;
}

const QStringList& allMarks() {
  static const QStringList marks = [] {
    QStringList made;
    for (const char* mark :
         {kPhoneName, kClipboardText, kCloudFile, kPrefix, kTransferNo, kTransferredCode,
          kRestartCode, kRestartCount, kLentPhone, kUnpaid, kDownload}) {
      made << QString::fromUtf8(mark);
    }
    return made;
  }();
  return marks;
}

// The marks among `texts`, each with the text that shows it.
QStringList marksIn(const QStringList& texts) {
  QStringList found;
  for (const QString& text : texts) {
    for (const QString& mark : allMarks()) {
      if (text.contains(mark))
        found << mark + QStringLiteral(" in \"") + text + QStringLiteral("\"");
    }
  }
  return found;
}

// The texts of every widget shown now, in every window.
QStringList shownTexts() {
  QStringList texts;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    shell_test::collectTexts(window, texts);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (widget->isVisible()) shell_test::collectTexts(widget, texts);
    }
  }
  return texts;
}

// Every widget painted while it watches that shows a mark: what a frame drew.
class PaintWatch : public QObject {
 public:
  PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  QStringList seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QStringList texts;
    shell_test::collectTexts(widget, texts);
    // A table draws its cells on a child.
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (qobject_cast<VarnoPagedTable*>(up) != nullptr) shell_test::collectTexts(up, texts);
    }
    for (const QString& found : marksIn(texts)) {
      if (!seen.contains(found)) seen << found;
    }
    return false;
  }
};

// A click delivered to the control itself: the control's own press and release, also where a
// dialog's mask lies over it (the session's windows stay open while the user ends it).
void tapThrough(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHang); }

bool shows(const char* mark) {
  return shownTexts().join(QChar('\n')).contains(QString::fromUtf8(mark));
}

// What a row opened: its dialogs, what their openers got, a window that is no overlay.
struct Opened {
  QList<QPointer<QWidget>> dialogs;
  std::vector<std::shared_ptr<std::optional<QVariant>>> results;
  QPointer<QWidget> window;
};

class SessionWindows;

// A window of the application, opened as its opener opens it until it shows what of the first
// account it shows.
struct Window {
  const char* name;
  const char* mark;  // none when it shows nothing of the account
  std::function<void(SessionWindows&, Opened&)> open;
  // A window of its own over the application's (a menu, the file picker): the user can end the
  // session under it only by way of a forced logout, as a click elsewhere closes a menu and a
  // modal window takes every click.
  bool ownWindow = false;
  // Holds nothing of any account (the client's own upgrade): it stays through every end, its
  // opener still waiting.
  bool outlivesTheSession = false;
};

// How the user ends the session.
struct WayOut {
  const char* name;
  std::function<void(SessionWindows&)> leave;
  // Until the end has run its course.
  std::function<bool(SessionWindows&)> done;
  // The dialogs open right after the end (the one the user ended the session with).
  QStringList openAtTheEnd;
  // The dialogs open once the end has run its course.
  QStringList openAfter;
  bool nextAccountLoggedIn;      // by the end itself
  bool underOwnWindows = false;  // can come while a menu or the file picker is open
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class SessionWindows : public testing::TestWithParam<WayOut> {
 protected:
  void SetUp() override {
    folder.openWith({});
    bridge_test::hub();
    WindowsManagerChannel::initialize();
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    app = shell_test::showShippedApp(windowCalls, tray);
    ASSERT_NE(app, nullptr);
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    home = qobject_cast<HomeScreen*>(app->home());
    ASSERT_TRUE(waitFor([] { return tags().contains(login_dialog::tag); }));
  }
  void TearDown() override {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window != app.get() && window->isVisible()) window->close();
    }
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bridge_test::messengerRoundTrip();
    Global::apiBase.clear();
    Global::closeDatabase();
    service.stop();
  }

 public:
  static QStringList tags() { return OverlayHost::instance().dialogTags(); }
  static bool loading() { return OverlayHost::instance().loadingContent() != nullptr; }
  // The dialogs that outlive every session, in front of `tags` as they were opened first.
  static QStringList withTheUpgrade(const QStringList& tags) {
    return QStringList{PcUpgradingDialog::tag} + tags;
  }
  // Nothing of the overlays under way: no toast or notice shown, no toast queued, no overlay
  // fading out. What was queued has been drawn by then.
  static bool overlaysIdle() {
    OverlayHost& overlays = OverlayHost::instance();
    if (overlays.toastContent() != nullptr || overlays.queuedToasts() != 0 ||
        overlays.noticeContent() != nullptr) {
      return false;
    }
    if (overlays.host() == nullptr) return true;
    for (auto* layer : overlays.host()->findChildren<OverlayLayer*>(Qt::FindDirectChildrenOnly)) {
      if (layer->isClosing()) return false;
    }
    return true;
  }
  ProviderContainer& container() { return app->container(); }
  UserDataNotifier& session() { return container().read<UserDataNotifier>(); }

  // A code login of the account as the service sees one: its token.
  QString serviceLogin(const QString& account) {
    const BaseResponse answer = test_support::runTask(
        user_module::smsLogin(account, QString::fromLatin1(demo_service::kFixedCode), 0));
    EXPECT_TRUE(answer.isSuccess()) << answer.msg.value_or("").toStdString();
    return QString::fromStdString(answer.data.value("token", std::string()));
  }

  // Logs the account in as every login path does (the session cleared, the token, the record, the
  // device tables), with the dialogs of the logged-out window closed as the user closes them (an
  // upgrade under way goes on).
  void logIn(const QString& account) {
    const QString token = serviceLogin(account);
    test_support::runTask(session().switchUser());
    session().login({.token = token});
    test_support::runTask(account_flow::loadUserRecord(&container(), account));
    test_support::runTask(container().read<DeviceDataSync>().syncDevicesData());
    const QString upgrade = QString(PcUpgradingDialog::tag);
    for (const QString& tag : tags()) {
      if (tag != upgrade) startDetached(VarnoDialog::dismiss(tag));
    }
    ASSERT_TRUE(waitFor([&] { return tags().count(upgrade) == tags().size(); }));
    ASSERT_TRUE(waitFor([] { return !loading(); }));
    ASSERT_TRUE(session().state().isLoggedIn());
  }
  // Both accounts remembered on this machine, the first the newest: the switch-user dialog offers
  // the second.
  void rememberBoth(const QString& firstToken) {
    auto& settings = container().read<GlobalDataNotifier>();
    const auto remember = [&settings](const QString& account, const QString& token) {
      settings.setPersistentData(
          QStringLiteral("userToken"),
          SettingValue::map({{QStringLiteral("user"), account}, {QStringLiteral("token"), token}}));
    };
    remember(kSecond, serviceLogin(kSecond));
    remember(kFirst, firstToken);
  }

  void openHomePage(const char* key) {
    test_support::runTask(
        container().read<HomePageNotifier>().switchActivePage(QString::fromLatin1(key)));
    ASSERT_TRUE(waitFor([&] {
      auto* slot = home->pageView()->currentWidget();
      const int active = container().read<HomePageNotifier>().state().activePage;
      return slot->isVisible() && home->pageView()->currentIndex() == active &&
             home->page(active) != nullptr;
    }));
  }
  QWidget* settingsControl(const char* name) {
    auto* panel = home->findChild<UserSettingsPanel*>();
    return panel != nullptr ? panel->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
  }

  // A phone's row in the device page's list, once one is built.
  DevicesItem* firstDeviceRow() const {
    const QList<DevicesItem*> rows = home->findChildren<DevicesItem*>();
    return rows.isEmpty() ? nullptr : rows.front();
  }

  // Account 1's records, as its device tables hold them.
  Device phone(const char* id) {
    for (const Device& device :
         test_support::runTask(Global::database().getDeviceList(DeviceListFilter{}))) {
      if (device.id == QString::fromLatin1(id)) return device;
    }
    ADD_FAILURE() << "no phone " << id;
    return Device{};
  }
  DeviceGroupInfo group(const char* name) {
    for (const DeviceGroupInfo& info :
         test_support::runTask(Global::database().getDeviceGroupInfoList(std::nullopt))) {
      if (info.group.name == QString::fromUtf8(name)) return info;
    }
    ADD_FAILURE() << "no group " << name;
    return DeviceGroupInfo{};
  }

  // Keeps what the opener of a dialog gets.
  static void keep(Opened& opened, QCoro::Task<QVariant> shown) {
    auto result = std::make_shared<std::optional<QVariant>>();
    opened.results.push_back(result);
    startDetached([](QCoro::Task<QVariant> shown,
                     std::shared_ptr<std::optional<QVariant>> result) -> QCoro::Task<void> {
      *result = co_await std::move(shown);
    }(std::move(shown), result));
  }
  // A dialog the device screens open by its tag, as they open it.
  void byTag(Opened& opened, const QString& tag, std::any args = {},
             bool clickMaskDismiss = false) {
    keep(opened,
         container().read<DeviceDialogBuilders>().show(tag, std::move(args), clickMaskDismiss));
  }
  void byTag(Opened& opened, const char* tag, std::any args = {}, bool clickMaskDismiss = false) {
    byTag(opened, QString::fromLatin1(tag), std::move(args), clickMaskDismiss);
  }
  // A dialog its screen opens with the dialog service itself.
  static void shown(Opened& opened, VarnoDialog::Builder builder, const QString& tag,
                    bool clickMaskDismiss = false) {
    keep(opened, VarnoDialog::show(std::move(builder), tag, clickMaskDismiss));
  }
  // The content of the newest dialog under the tag.
  static QWidget* newest(const QString& tag) {
    const QStringList open = tags();
    const qsizetype at = open.lastIndexOf(tag);
    return at < 0 ? nullptr : OverlayHost::instance().dialogContents().at(at);
  }

  // The dialog the user ends the session with, when it is one.
  QPointer<QWidget> instrument;
  bool instrumentClosed() const {
    return instrument == nullptr ||
           !OverlayHost::instance().dialogContents().contains(instrument.data());
  }

  fixtures::SettingsFolder folder;
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  demo_service::DemoService service{twoAccounts()};
  QStringList windowCalls;
  std::shared_ptr<shell_test::FakeTray::Seen> tray = std::make_shared<shell_test::FakeTray::Seen>();
  std::unique_ptr<MyApp> app;
  HomeScreen* home = nullptr;
};

// A login dialog as the user opens one while logged in: the add row of the switch-user dialog.
void openLoginFromSwitch(SessionWindows& t) {
  tapThrough(t.settingsControl("switchAccount"));
  ASSERT_TRUE(waitFor([] {
    return !SessionWindows::tags().isEmpty() &&
           SessionWindows::tags().last() == QString::fromLatin1(SwitchUserDialog::tag);
  }));
  auto* add =
      SessionWindows::newest(QString::fromLatin1(SwitchUserDialog::tag))->findChild<AddUserItem*>();
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(waitFor([] {
    return !SessionWindows::tags().isEmpty() && SessionWindows::tags().last() == login_dialog::tag;
  }));
}

const Window kWindows[] = {
    // The windows that the session's issue named.
    {"查看剪贴板", kClipboardText,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "clipboardDialog", QStringLiteral("100001"), true);
     }},
    {"云手机批量重命名", kPrefix,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceBatchRenameConfirmationDialog");
       ASSERT_TRUE(waitFor([] {
         return SessionWindows::newest(QStringLiteral("deviceBatchRenameConfirmationDialog")) !=
                nullptr;
       }));
       QWidget* dialog =
           SessionWindows::newest(QStringLiteral("deviceBatchRenameConfirmationDialog"));
       auto* field = dialog->findChild<VarnoTextField*>();
       ASSERT_NE(field, nullptr);
       test_support::typeText(field->input(), QString::fromUtf8(kPrefix));
     }},
    {"云盘文件", kCloudFile,
     [](SessionWindows& t, Opened& o) { t.byTag(o, CloudFileSelect::tag); }},
    {"转移云手机列表", kTransferredCode,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceTransfer", std::any(1));
       QWidget* count = nullptr;
       ASSERT_TRUE(waitFor([&] {
         QWidget* window = SessionWindows::newest(QStringLiteral("deviceTransfer"));
         count = window ? window->findChild<QWidget*>(QStringLiteral("cloudCount")) : nullptr;
         return count != nullptr && count->isVisible();
       }));
       tapThrough(count);
     }},
    {"重启云手机列表", kRestartCode,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceRestart", std::any(1));
       QWidget* phones = nullptr;
       ASSERT_TRUE(waitFor([&] {
         QWidget* window = SessionWindows::newest(QStringLiteral("deviceRestart"));
         phones = window ? window->findChild<QWidget*>(QStringLiteral("phones")) : nullptr;
         return phones != nullptr && phones->isVisible();
       }));
       tapThrough(phones);
     }},
    {"云手机重命名", kPhoneName,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceRenameConfirmationDialog", std::any(t.phone("100001")));
     }},
    // The other windows of a phone and of the control panel.
    {"重启云手机", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceRestartConfirmationDialog", std::any(t.phone("100001")));
     }},
    {"恢复出厂", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceResetConfirmationDialog", std::any(t.phone("100001")));
     }},
    {"更换云手机", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceReplaceConfirmationDialog", std::any(t.phone("100001")));
     }},
    {"云手机已到期", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceOverExpireConfirmationDialog", std::any(t.phone("100012")));
     }},
    {"确认操作云手机", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(
           o, "deviceOperationConfirmationDialog",
           std::any(DeviceOperationConfirmationArgs{.authType = 1, .device = t.phone("100006")}));
     }},
    {"仅查看提示", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceBatchHintConfirmationDialog"); }},
    {"批量重启", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceBatchRestartConfirmationDialog"); }},
    {"批量恢复出厂", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceBatchResetConfirmationDialog"); }},
    {"随机机型", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceBatchRandomConfirmationDialog"); }},
    {"指定机型", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceBatchCustomConfirmationDialog", std::any(DeviceBatchCustomArgs{}));
     }},
    {"手动设置机型", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceBatchManuallyConfirmationDialog", std::any(Json::array()));
     }},
    {"应用控制", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "deviceBatchAppControlConfirmationDialog", std::any(QStringLiteral("启动")));
     }},
    {"购买数量", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceNumberInputDialog"); }},
    {"操作成功", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "successConfirmationDialog", std::any(QStringLiteral("操作成功")));
     }},
    {"新建分组", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "groupCreateConfirmationDialog"); }},
    {"分组重命名", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "groupRenameConfirmationDialog", std::any(t.group("直播")));
     }},
    {"删除分组", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, "groupRemoveConfirmationDialog", std::any(t.group("直播")));
     }},
    {"清理", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "devicesClearConfirmationDialog"); }},
    // The operation windows and theirs.
    {"授权记录", kLentPhone,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceAuth", std::any(1)); }},
    {"云手机授权", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceAuth", std::any(0)); }},
    {"授权说明", nullptr,
     [](SessionWindows&, Opened& o) {
       SessionWindows::shown(
           o, [] { return new DevicesAuthInstructionsDialog; },
           QString::fromLatin1(DevicesAuthInstructionsDialog::tag), true);
     }},
    {"授权成功", nullptr,
     [](SessionWindows&, Opened& o) {
       SessionWindows::shown(
           o, [] { return new DeviceAuthSuccessDialog; },
           QString::fromLatin1(DeviceAuthSuccessDialog::tag));
     }},
    {"云手机转移", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceTransfer", std::any(0)); }},
    {"确认转移", nullptr,
     [](SessionWindows&, Opened& o) {
       SessionWindows::shown(
           o, [] { return new DevicesTransferConfirmationDialog; },
           QString::fromLatin1(DevicesTransferConfirmationDialog::tag));
     }},
    {"转移重置", nullptr,
     [](SessionWindows&, Opened& o) {
       SessionWindows::shown(
           o, [] { return new DeviceTransferResetConfirmationDialog; },
           QString::fromLatin1(DeviceTransferResetConfirmationDialog::tag));
     }},
    {"定时重启列表", kRestartCount,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceRestart", std::any(1)); }},
    {"定时重启", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "deviceRestart", std::any(0)); }},
    // The cloud disk's and the purchases'.
    {"上传进度", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "uploadingFileDialog", {}, true); }},
    {"删除云盘文件", nullptr,
     [](SessionWindows& t, Opened& o) {
       ProviderContainer* owner = &t.container();
       SessionWindows::shown(
           o, [owner] { return new DeleteFileDialog(*owner); },
           QString::fromLatin1(DeleteFileDialog::tag));
     }},
    {"续费", nullptr,
     [](SessionWindows& t, Opened& o) { t.byTag(o, "devicesRenewConfirmationDialog"); }},
    {"支付订单", kUnpaid,
     [](SessionWindows& t, Opened& o) {
       order_submission::CashierInputs inputs;
       inputs.packageName = QString::fromUtf8(kUnpaid);
       inputs.quantity = 1;
       inputs.payableAmount = 9.9;
       t.byTag(o, order_submission::cashierTag, std::any(inputs));
     }},
    {"活动", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, salesPromotionDialogTag, std::any(ActivityInfo{.id = QStringLiteral("a1")}));
     }},
    // The account's, from "设置" and the title bar.
    {"修改密码", nullptr,
     [](SessionWindows& t, Opened&) { tapThrough(t.settingsControl("changePassword")); }},
    {"邮箱设置", nullptr,
     [](SessionWindows& t, Opened&) { tapThrough(t.settingsControl("emailSetting")); }},
    {"安全码设置", nullptr,
     [](SessionWindows& t, Opened&) { tapThrough(t.settingsControl("securityCode")); }},
    {"新设备登录验证", nullptr,
     [](SessionWindows& t, Opened&) { tapThrough(t.settingsControl("verificationSwitch")); }},
    {"切换账号", nullptr,
     [](SessionWindows& t, Opened&) { tapThrough(t.settingsControl("switchAccount")); }},
    {"登录 (添加账号)", nullptr, [](SessionWindows& t, Opened&) { openLoginFromSwitch(t); }},
    {"弱密码提醒", nullptr,
     [](SessionWindows& t, Opened& o) {
       ProviderContainer* owner = &t.container();
       SessionWindows::shown(
           o, [owner] { return new WeakPasswordConfirmationDialog(*owner, kFirst); },
           QString::fromLatin1(WeakPasswordConfirmationDialog::tag));
     }},
    {"移除设备", nullptr,
     [](SessionWindows&, Opened& o) {
       SessionWindows::shown(
           o, [] { return new RemoveTrustHostConfirmationDialog([] {}); },
           QString::fromLatin1(RemoveTrustHostConfirmationDialog::tag));
     }},
    {"选择日期", nullptr,
     [](SessionWindows&, Opened& o) {
       auto result = std::make_shared<std::optional<QVariant>>();
       o.results.push_back(result);
       startDetached([](std::shared_ptr<std::optional<QVariant>> result) -> QCoro::Task<void> {
         auto picking = VarnoDateRangePicker::show(std::nullopt, std::nullopt);
         const std::optional<QList<QDate>> picked = co_await std::move(picking);
         *result = picked ? QVariant::fromValue(*picked) : QVariant();
       }(result));
     }},
    {"版本更新", nullptr,
     [](SessionWindows&, Opened& o) {
       SessionWindows::shown(
           o,
           [] {
             return new PcUpgradingDialog(QStringLiteral("9.9.9"), QStringLiteral("新版本"),
                                          QStringLiteral("http://127.0.0.1:9/upgrade.exe"),
                                          QStringLiteral("999"), QStringLiteral("upgrade.exe"));
           },
           PcUpgradingDialog::tag);
     },
     false, true},
    {"请选择退出选项", nullptr,
     [](SessionWindows& t, Opened&) {
       startDetached(MyCloseWindowsButton::closePressed(&t.container(), &t.app->appWindow()));
     }},
    // What the overlays show besides dialogs.
    {"下载进度", nullptr,
     [](SessionWindows&, Opened& o) { SessionWindows::keep(o, VarnoDialog::showProgress(0.5)); }},
    {"提示", kDownload,
     [](SessionWindows&, Opened&) {
       startDetached(VarnoDialog::showToast(QStringLiteral("已复制到剪贴板"), true));
       startDetached(VarnoDialog::showToast(
           QStringLiteral("[") + QString::fromUtf8(kDownload) + QStringLiteral("]下载失败"),
           false));
       startDetached(VarnoDialog::showNotify(
           QStringLiteral("[") + QString::fromUtf8(kDownload) + QStringLiteral("]远程文件不存在"),
           NotifyKind::error));
     }},
    // Windows of their own.
    {"选择文件", nullptr,
     [](SessionWindows& t, Opened& o) {
       t.byTag(o, CloudFileSelect::tag);
       const QString tag = QString::fromLatin1(CloudFileSelect::tag);
       ASSERT_TRUE(waitFor([&] { return SessionWindows::newest(tag) != nullptr; }));
       auto* select = static_cast<CloudFileSelect*>(SessionWindows::newest(tag));
       tapThrough(select->button(QStringLiteral("添加")));
       QFileDialog* picker = nullptr;
       ASSERT_TRUE(waitFor([&] {
         for (QWidget* window : QApplication::topLevelWidgets()) {
           if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
             picker = dialog;
           }
         }
         return picker != nullptr;
       }));
       o.window = picker;
     },
     true},
    {"云机菜单", nullptr,
     [](SessionWindows& t, Opened& o) {
       DevicesItem* row = t.firstDeviceRow();
       ASSERT_NE(row, nullptr);
       QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                              row->mapToGlobal(QPoint(10, 10)));
       QCoreApplication::sendEvent(row, &menu);
       ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
       o.window = QApplication::activePopupWidget();
     },
     true},
};

TEST_P(SessionWindows, EveryWindowOfTheSessionEndsWithIt) {
  const WayOut& way = GetParam();
  logIn(kFirst);
  const QString firstToken = session().state().token.value_or(QString());
  rememberBoth(firstToken);
  openHomePage("device");  // its rows are there for their menu
  ASSERT_TRUE(waitFor([this] { return firstDeviceRow() != nullptr; }));
  openHomePage("user");
  ASSERT_NE(settingsControl("logout"), nullptr);

  // Every window the first account can have open, opened one after another.
  struct Row {
    const Window* window;
    Opened opened;
  };
  std::vector<Row> rows;
  for (const Window& window : kWindows) {
    if (window.ownWindow && !way.underOwnWindows) continue;
    SCOPED_TRACE(window.name);
    const QList<QWidget*> before = OverlayHost::instance().dialogContents();
    Row row{&window, {}};
    window.open(*this, row.opened);
    if (window.mark != nullptr) {
      ASSERT_TRUE(waitFor([&] { return shows(window.mark); }))
          << window.name << " never showed " << window.mark;
    }
    ASSERT_TRUE(waitFor([&] {
      return OverlayHost::instance().dialogContents().size() > before.size() ||
             row.opened.window != nullptr || OverlayHost::instance().toastContent() != nullptr;
    }));
    for (QWidget* content : OverlayHost::instance().dialogContents()) {
      if (!before.contains(content)) row.opened.dialogs << content;
    }
    rows.push_back(std::move(row));
    ASSERT_TRUE(waitFor([] { return !loading(); }));
  }

  // The moment the first account's session ends, and every frame from then on.
  PaintWatch frames;
  std::optional<QStringList> openAtTheEnd;
  std::optional<QStringList> shownAtTheEnd;
  std::vector<bool> rowOpenAtTheEnd;
  const Subscription ending = session().listen([&](const UserDataState& state) {
    if (openAtTheEnd || state.token.value_or(QString()) == firstToken) return;
    openAtTheEnd = tags();
    shownAtTheEnd = marksIn(shownTexts());
    for (const Row& row : rows) {
      bool open = row.opened.window != nullptr && row.opened.window->isVisible();
      for (const QPointer<QWidget>& dialog : row.opened.dialogs) {
        open = open || (dialog != nullptr && dialog->isVisible());
      }
      rowOpenAtTheEnd.push_back(open);
    }
    frames.seen.clear();
    frames.seen << QStringLiteral("(end)");
  });
  // What the end cleared of the first account by the time the next account's token comes: the
  // runner's previews and control windows, the device tables (read in the order of the writes,
  // so as they were then), the device page shown, the cloud disk forgotten.
  struct Cleared {
    bool previews = false;
    bool devicePage = false;
    bool cloudFiles = false;
    std::shared_ptr<std::optional<std::size_t>> deviceRows =
        std::make_shared<std::optional<std::size_t>>();
  };
  std::optional<Cleared> clearedAtTheNextToken;
  const std::size_t runnerCallsBefore = runner.calls.size();
  const Subscription nextToken = session().listen([&](const UserDataState& state) {
    const QString token = state.token.value_or(QString());
    if (clearedAtTheNextToken || token.isEmpty() || token == firstToken) return;
    Cleared cleared;
    for (std::size_t i = runnerCallsBefore; i < runner.calls.size(); ++i) {
      cleared.previews = cleared.previews || runner.calls[i].method == "ClearPreviewers";
    }
    cleared.devicePage =
        container().read<HomePageNotifier>().state().activePageKey() == QStringLiteral("device");
    cleared.cloudFiles = container().read<DeviceCloudNotifier>().state().userCloudFiles.empty();
    startDetached([](std::shared_ptr<std::optional<std::size_t>> rows) -> QCoro::Task<void> {
      auto reading = Global::database().getDeviceList(DeviceListFilter{});
      *rows = (co_await std::move(reading)).size();
    }(cleared.deviceRows));
    clearedAtTheNextToken = std::move(cleared);
  });
  way.leave(*this);
  ASSERT_TRUE(waitFor([&] { return way.done(*this); })) << tags().join(", ").toStdString();
  ASSERT_TRUE(openAtTheEnd.has_value()) << "the session never ended";

  EXPECT_EQ(*openAtTheEnd, withTheUpgrade(way.openAtTheEnd));
  EXPECT_EQ(*shownAtTheEnd, QStringList()) << "shown at the end";
  const auto checkRows = [&](const char* when) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      SCOPED_TRACE(std::string(row.window->name) + " " + when);
      const bool stays = row.window->outlivesTheSession;
      for (const auto& result : row.opened.results) {
        if (stays) {
          EXPECT_FALSE(result->has_value()) << row.window->name << ": its opener got a result";
        } else {
          EXPECT_TRUE(result->has_value() && !(*result)->isValid())
              << row.window->name << ": its opener "
              << (result->has_value() ? "got a result" : "still waits");
        }
      }
      for (const QPointer<QWidget>& dialog : row.opened.dialogs) {
        EXPECT_EQ(OverlayHost::instance().dialogContents().contains(dialog.data()), stays);
      }
    }
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rowOpenAtTheEnd[i], rows[i].window->outlivesTheSession)
        << rows[i].window->name << (rowOpenAtTheEnd[i] ? " stayed open" : " closed");
  }
  checkRows("after the end");
  EXPECT_EQ(tags(), withTheUpgrade(way.openAfter));

  // The next account: logged in by the end, or by the user now; it opens its pages.
  if (!way.nextAccountLoggedIn) logIn(kSecond);
  ASSERT_EQ(session().state().mobile(), kSecond);
  ASSERT_TRUE(clearedAtTheNextToken.has_value()) << "no token of the next account";
  EXPECT_TRUE(clearedAtTheNextToken->previews) << "the runner's previews were not cleared";
  EXPECT_TRUE(clearedAtTheNextToken->devicePage) << "the device page was not shown";
  EXPECT_TRUE(clearedAtTheNextToken->cloudFiles) << "the first account's cloud disk was kept";
  ASSERT_TRUE(waitFor([&] { return clearedAtTheNextToken->deviceRows->has_value(); }));
  EXPECT_EQ(**clearedAtTheNextToken->deviceRows, 0u) << "the first account's phones were kept";
  openHomePage("device");
  openHomePage("user");
  ASSERT_TRUE(waitFor([] { return !loading(); }));
  // Everything queued comes out and is drawn (or is shown to be stuck) before the last checks.
  EXPECT_TRUE(waitFor([] { return overlaysIdle(); }))
      << "the overlays never settled: toast "
      << (OverlayHost::instance().toastContent() != nullptr ? "shown" : "none") << ", "
      << OverlayHost::instance().queuedToasts() << " queued";
  EXPECT_EQ(marksIn(shownTexts()), QStringList());
  EXPECT_EQ(frames.seen, QStringList({QStringLiteral("(end)")}))
      << "drawn from the end on: " << frames.seen.join(" | ").toStdString();
  EXPECT_EQ(tags(), withTheUpgrade({}));
  checkRows("in the next session");
  for (const Row& row : rows) {
    EXPECT_TRUE(row.opened.window == nullptr || !row.opened.window->isVisible())
        << row.window->name;
  }
}

bool loggedInAsSecond(SessionWindows& t) {
  return t.session().state().isLoggedIn() && t.session().state().mobile() == kSecond &&
         !SessionWindows::loading();
}

const WayOut kWaysOut[] = {
    {.name = "退出登录",
     .leave = [](SessionWindows& t) { tapThrough(t.settingsControl("logout")); },
     .done = [](SessionWindows& t) { return !t.session().state().token.has_value(); },
     .openAtTheEnd = {},
     .openAfter = {},
     .nextAccountLoggedIn = false},
    {.name = "切换账号",
     .leave =
         [](SessionWindows& t) {
           tapThrough(t.settingsControl("switchAccount"));
           ASSERT_TRUE(waitFor([] {
             return !SessionWindows::tags().isEmpty() &&
                    SessionWindows::tags().last() == QString::fromLatin1(SwitchUserDialog::tag);
           }));
           t.instrument = SessionWindows::newest(QString::fromLatin1(SwitchUserDialog::tag));
           auto* row = t.instrument->findChild<SwitchUserItem*>(kSecond);
           ASSERT_NE(row, nullptr);
           QTest::mouseClick(row, Qt::LeftButton);
         },
     .done = [](SessionWindows& t) { return loggedInAsSecond(t) && t.instrumentClosed(); },
     .openAtTheEnd = {QString::fromLatin1(SwitchUserDialog::tag)},
     .openAfter = {},
     .nextAccountLoggedIn = true},
    {.name = "a forced logout",
     .leave =
         [](SessionWindows& t) {
           // The account logs in elsewhere; the service answers this session's next call with 401.
           t.serviceLogin(kFirst);
           startDetached([]() -> QCoro::Task<void> {
             auto refreshing = user_module::userInfo();
             co_await std::move(refreshing);
           }());
         },
     .done =
         [](SessionWindows& t) {
           const QStringList open = SessionWindows::tags();
           return !t.session().state().isLoggedIn() && !SessionWindows::loading() &&
                  open.size() >= 2 &&
                  open.mid(open.size() - 2) ==
                      QStringList({login_dialog::tag, QStringLiteral("OfflineConfirmationDialog")});
         },
     .openAtTheEnd = {},
     .openAfter = {login_dialog::tag, QStringLiteral("OfflineConfirmationDialog")},
     .nextAccountLoggedIn = false,
     .underOwnWindows = true},
    {.name = "a second login",
     .leave =
         [](SessionWindows& t) {
           openLoginFromSwitch(t);
           t.instrument = SessionWindows::newest(login_dialog::tag);
           auto* form = t.instrument->findChild<AccountLogin*>();
           ASSERT_NE(form, nullptr);
           auto* account = form->findChild<VarnoComboBox*>(QStringLiteral("account"));
           ASSERT_NE(account, nullptr);
           account->field()->controller()->setText(kSecond);
           auto* password = form->findChild<VarnoTextField*>(QStringLiteral("password"));
           ASSERT_NE(password, nullptr);
           password->controller()->clear();
           QTest::keyClicks(password->input(), kPassword);
           QTest::mouseClick(form->findChild<VarnoCheckbox*>(QStringLiteral("agreement")),
                             Qt::LeftButton);
           ASSERT_TRUE(form->agreed());
           auto* login = form->findChild<QAbstractButton*>(QStringLiteral("login"));
           ASSERT_NE(login, nullptr);
           QTest::mouseClick(login, Qt::LeftButton);
         },
     .done = [](SessionWindows& t) { return loggedInAsSecond(t) && t.instrumentClosed(); },
     .openAtTheEnd = {login_dialog::tag},
     .openAfter = {},
     .nextAccountLoggedIn = true},
};

std::string endName(const testing::TestParamInfo<WayOut>& info) {
  static const char* const names[] = {"Logout", "SwitchUserDialog", "ForcedLogout", "SecondLogin"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionWindows, testing::ValuesIn(kWaysOut), endName);

}  // namespace
}  // namespace session_windows_test
