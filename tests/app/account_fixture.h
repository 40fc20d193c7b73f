#pragma once

// The account dialogs over real parts: a settings box in a temporary folder, the session state
// in a provider container, the loopback fake service as the API, and an offscreen window whose
// content hosts the overlays, on a clock the test advances by hand. The neighbours of the
// session (device data, database, runner, promotion task) are logs.
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "commons/global.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_text_button.h"
#include "commons/widgets/varno_text_field/code_varno_text_field.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "provider/device_data_sync.h"
#include "provider/scheduled_task_starter.h"
#include "run_task.h"
#include "screen/user/account_dialogs.h"
#include "session_fakes.h"
#include "settings_fixture.h"

namespace account_test {

using namespace std::chrono_literals;
using fake_service::Reply;

// The device sync and the promotion task, as steps in the shared call log.
class DeviceSyncLog : public DeviceDataSync {
 public:
  explicit DeviceSyncLog(QStringList& calls) : _calls(calls) {}
  QCoro::Task<void> syncDevicesData(std::optional<QString>, bool, std::optional<int>) override {
    _calls << "syncDevicesData";
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    _calls << "syncDevicesData done";
  }

 private:
  QStringList& _calls;
};

class TaskLog : public ScheduledTaskStarter {
 public:
  explicit TaskLog(QStringList& calls) : _calls(calls) {}
  void startTask(std::set<ScheduledTask> tasks) override {
    if (tasks == std::set<ScheduledTask>{ScheduledTask::activity})
      _calls << "startActivityTask";
    else
      _calls << "startTask (other)";
  }

 private:
  QStringList& _calls;
};

class AccountTest : public testing::Test {
 protected:
  void SetUp() override {
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    Global::deviceInfo = VarnoDeviceInfo(Json{{"os", {{"UUID", "dev-uuid-1"}}}});
  }

  void TearDown() override {
    reset();
    Global::apiBase.clear();
    Global::deviceInfo = VarnoDeviceInfo();
  }

  // Closes the window (every overlay; waiting flows end) and drops the session.
  void reset() {
    host.reset();
    settle();
    session.reset();
    login_dialog::setBuilder({});
    folder.close();
  }

  // Opens the settings with `fields`, makes the session (logged in as `user` when given) and
  // the window, and installs the account dialogs.
  void open(PersistentData::Fields fields = {}, std::optional<QString> user = std::nullopt) {
    folder.openWith(std::move(fields));
    session = std::make_unique<fakes::Session>(user);
    session->container.overrideWith<DeviceDataSync>(
        [this](ProviderContainer&) { return std::make_unique<DeviceSyncLog>(session->calls); });
    session->container.overrideWith<ScheduledTaskStarter>(
        [this](ProviderContainer&) { return std::make_unique<TaskLog>(session->calls); });
    account_dialogs::install(session->container);
    host = std::make_unique<QWidget>();
    host->resize(1280, 800);
    host->show();
    OverlayHost::instance().install(host.get());
  }

  void advance(std::chrono::milliseconds step) { clock.advance(step); }
  ProviderContainer& container() { return session->container; }
  UserDataNotifier& user() { return session->user(); }
  QStringList& calls() { return session->calls; }

  // Runs posted events and the steps nobody waits for.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (session) session->settle();
    }
  }
  static bool waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 30000);
  }

  // ---- overlays ----
  static OverlayHost& overlays() { return OverlayHost::instance(); }
  static QStringList tags() { return overlays().dialogTags(); }
  // The content of the open dialog under `tag`, as T (or a T inside it).
  template <class T>
  static T* dialog(const QString& tag) {
    const QStringList open = tags();
    const QList<QWidget*> contents = overlays().dialogContents();
    for (int i = open.size() - 1; i >= 0; --i) {
      if (open[i] != tag || contents[i] == nullptr) continue;
      if (auto* match = qobject_cast<T*>(contents[i])) return match;
      return contents[i]->findChild<T*>();
    }
    return nullptr;
  }
  template <class T>
  T* show(std::function<QWidget*()> builder, const QString& tag) {
    DialogService::instance().show(std::move(builder), tag);
    return dialog<T>(tag);
  }
  static QString toast() {
    auto* shown = qobject_cast<VarnoToastWidget*>(overlays().toastContent());
    return shown ? shown->message() : QString();
  }
  static std::optional<QString> toastIcon() {
    auto* shown = qobject_cast<VarnoToastWidget*>(overlays().toastContent());
    return shown ? shown->iconAsset() : std::nullopt;
  }
  static QString notice() {
    auto* shown = qobject_cast<VarnoNotifyWidget*>(overlays().noticeContent());
    return shown ? shown->message() : QString();
  }
  static std::optional<NotifyKind> noticeKind() {
    auto* shown = qobject_cast<VarnoNotifyWidget*>(overlays().noticeContent());
    return shown ? std::optional<NotifyKind>(shown->kind()) : std::nullopt;
  }
  static bool loading() { return overlays().loadingContent() != nullptr; }

  // ---- widgets ----
  template <class T = QWidget>
  static T* child(QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  // Types `text` into a field after emptying it, as the user would.
  static void type(QWidget* parent, const QString& field, const QString& text) {
    auto* named = child<QWidget>(parent, field);
    auto* input = qobject_cast<VarnoTextField*>(named);
    if (input == nullptr) input = named->findChild<VarnoTextField*>();
    input->controller()->clear();
    QTest::keyClicks(input->input(), text);
  }
  static VarnoTextButton* button(QWidget* parent, const QString& name) {
    return child<VarnoTextButton>(parent, name);
  }
  static bool enabled(QWidget* parent, const QString& name) {
    return button(parent, name)->isEnabled();
  }
  static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // Presses a field's code link and waits until the request has ended.
  static CodeVarnoTextField::Phase requestCode(QWidget* parent, const QString& field = "code") {
    auto* code = child<CodeVarnoTextField>(parent, field);
    tap(code->requestControl());
    waitUntil([code] { return code->phase() != CodeVarnoTextField::Phase::requesting; });
    return code->phase();
  }
  // Clicks a button and waits until `done` holds.
  bool press(QWidget* parent, const QString& name, const std::function<bool()>& done) {
    button(parent, name)->click();
    return waitUntil(done);
  }

  // ---- service ----
  void answer(const std::string& method, const std::string& path, int code,
              const Json& data = nullptr, const std::string& msg = "success") {
    service.reply(method, path, Reply::envelope(code, data, msg));
  }
  // Every request received, as "METHOD target" and, when there is one, " body".
  std::vector<std::string> received() const {
    std::vector<std::string> lines;
    for (const auto& r : service.requests()) {
      lines.push_back(r.method + " " + r.target + (r.body.empty() ? "" : " " + r.body));
    }
    return lines;
  }
  std::string authorizationOf(const std::string& path) const {
    for (const auto& r : service.requests()) {
      if (r.path == path) return r.header("Authorization");
    }
    return "<none>";
  }

  // ---- settings ----
  static QString textMap(const SharedTextMap& map) {
    QStringList entries;
    for (const auto& [key, value] : map->entries()) {
      entries << key + "=" + value.value_or(QStringLiteral("<none>"));
    }
    return entries.join(",");
  }
  QString logins() const { return textMap(folder.record()->loginList()); }
  QString passwords() const { return textMap(folder.record()->rememberList()); }

  test_support::FakeClock clock;  // first: every widget below uses it
  fixtures::SettingsFolder folder;
  fake_service::FakeService service;
  std::unique_ptr<fakes::Session> session;
  std::unique_ptr<QWidget> host;
};

// A user record as the service sends it.
inline Json userRecord(const char* mobile, Json extra = Json::object()) {
  Json record{{"mobile", mobile}, {"userNick", "nick"}};
  for (const auto& [key, value] : extra.items()) record[key] = value;
  return record;
}

inline SharedTextMap entries(std::initializer_list<TextMap::Entry> list) {
  return std::make_shared<TextMap>(list);
}

}  // namespace account_test
