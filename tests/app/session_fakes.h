#pragma once

// Test doubles of the neighbours that settings access and the session reach: the dialog
// service, the login dialog and the session services. All write to one shared call log, so a
// test sees the order of everything that happened.
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QStringList>
#include <chrono>
#include <stdexcept>

#include "commons/utils/dialog_service.h"
#include "provider/login_dialog.h"
#include "provider/user_session_services.h"

namespace fakes {

class DialogLog : public DialogService {
 public:
  explicit DialogLog(QStringList& calls) : _calls(calls) {
    DialogService::install(this);
    login_dialog::setBuilder([] { return nullptr; });
  }
  ~DialogLog() override {
    DialogService::install(nullptr);
    login_dialog::setBuilder({});
  }
  void show(Builder, const QString& tag, bool) override { _calls << "show " + tag; }
  void showLoading(const QString& text) override { _calls << "showLoading " + text; }
  void closeLoading() override { _calls << "closeLoading"; }

 private:
  QStringList& _calls;
};

// Records each step when it starts, then finishes it on a later turn of the event loop, as
// the real notifiers and the database do. `failAt` names a step that fails.
class SessionServicesLog : public UserSessionServices {
 public:
  explicit SessionServicesLog(QStringList& calls, QString failAt = {})
      : _calls(calls), _failAt(std::move(failAt)) {}

  QCoro::Task<void> showDevicePage() override { return step("showDevicePage"); }
  QCoro::Task<void> resetDeviceTree() override { return step("resetDeviceTree"); }
  QCoro::Task<void> cleanDeviceData() override { return step("cleanDeviceData"); }
  QCoro::Task<void> clearDevicesData() override { return step("clearDevicesData"); }
  QCoro::Task<void> clearCloudAccount() override { return step("clearCloudAccount"); }
  QCoro::Task<void> clearUploads() override { return step("clearUploads"); }
  QCoro::Task<void> clearSelectedDeviceCloudIds() override {
    return step("clearSelectedDeviceCloudIds");
  }
  void tellRunnerUser(const QString& mobile) override { _calls << "SwitchUser " + mobile; }
  QCoro::Task<void> requestLogout() override { return step("requestLogout"); }

  int pending() const { return _pending; }

 private:
  QCoro::Task<void> step(QString name) {
    _calls << name;
    ++_pending;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    --_pending;
    if (name == _failAt) throw std::runtime_error(name.toStdString() + " failed");
    _calls << name + " done";
  }

  int _pending = 0;

  QStringList& _calls;
  QString _failAt;
};

}  // namespace fakes

#include <QCoro/QCoroTask>

#include "commons/global.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

namespace fakes {

// A provider container as the application root will make it, with the session services
// replaced by the log above, and optionally a logged-in user.
class Session {
 public:
  explicit Session(std::optional<QString> user = std::nullopt, QString failAt = {}) {
    container.overrideWith<UserSessionServices>([this, failAt](ProviderContainer&) {
      auto made = std::make_unique<SessionServicesLog>(calls, failAt);
      services = made.get();
      return made;
    });
    container.read<GlobalDataNotifier>();
    if (user) {
      container.read<UserDataNotifier>().login(
          {.token = QStringLiteral("session-token"), .data = UserInfoData{.mobile = *user}});
      settle();
      calls.clear();
    }
  }
  ~Session() { settle(); }

  // Lets steps that nobody waits for finish.
  void settle() {
    QElapsedTimer waited;
    waited.start();
    while (services && services->pending() > 0 && waited.elapsed() < 30000) {
      QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(1)));
    }
  }

  UserDataNotifier& user() { return container.read<UserDataNotifier>(); }

  QStringList calls;
  SessionServicesLog* services = nullptr;
  ProviderContainer container;
};

}  // namespace fakes
