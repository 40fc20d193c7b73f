/*
 * Logs the user in again from the stored logins without asking for a password. logInAgain() does
 * the steps in order: pick the token, clear the session, log in, fetch the user record, sync the
 * devices, start the activity task. It reports trouble by throwing, and autoLogin() around it
 * turns exceptions into toasts. The two share the `loading` flag, which tells the outer one
 * whether an overlay is still up.
 */
#include "screen/home_auto_login.h"

#include <memory>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/network/app_exception.h"
#include "commons/network/http/call_session.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"
#include "provider/device_data_sync.h"
#include "provider/global_data.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task_starter.h"
#include "provider/user_data.h"
#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/user/account/account_flow.h"

namespace {

void failureToast(const QString& message) { startDetached(VarnoDialog::showToast(message, false)); }

// `loading` tells the caller whether the loading overlay is up, so that it closes only its own.
QCoro::Task<void> logInAgain(ProviderContainer* container, QPointer<QWidget> screen,
                             std::shared_ptr<bool> loading) {
  const SettingValue logins = Global::getPersistentData(QStringLiteral("loginList"));
  const SharedTextMap* map = logins.get<SharedTextMap>();
  const TextMap::Entry* last = map && *map ? (*map)->last() : nullptr;
  // A missing list, an empty one and an entry without a token all end here, before the overlay is
  // shown, so `loading` stays false.
  if (last == nullptr || !last->second || last->second->isEmpty()) {
    login_dialog::show();
    co_return;
  }
  const QString account = last->first;
  const QString token = *last->second;

  DialogService::instance().showLoading(QStringLiteral("正在自动登录..."));
  *loading = true;
  auto& session = container->read<UserDataNotifier>();
  auto clearing = session.switchUser();
  co_await std::move(clearing);
  session.login({.token = token});

  DialogService::instance().showLoading(QStringLiteral("自动登录更新用户数据..."));
  // When this answer ended the session, the forced logout has run by now, and it ended by opening
  // the login dialog, under the notice it showed.
  auto request = account_flow::requestOwnUserRecord();
  auto [answer, answerEndedSession] = co_await std::move(request);
  // The overlay is closed here and the flag lowered, so autoLogin() does not close one a second
  // time. The login dialog is opened just when the forced logout has not already done so, which
  // avoids two of them.
  if (answer.code == 401) {
    DialogService::instance().closeLoading();
    *loading = false;
    failureToast(QStringLiteral("会话已过期，请重新登录"));
    if (!answerEndedSession) login_dialog::show();
    co_return;
  }
  if (answer.code != 200) {
    // Any other code, or none at all, stores a map that holds the account's name and no token,
    // then leaves by exception. A missing code is passed on as nullopt.
    container->read<GlobalDataNotifier>().setPersistentData(
        QStringLiteral("userToken"), SettingValue::map({{QStringLiteral("user"), account}}));
    throw AppException(answer.code ? std::optional<int>(int(*answer.code)) : std::nullopt,
                       answer.msg);
  }
  session.login({.data = answer.data});
  auto syncing = container->read<DeviceDataSync>().syncDevicesData();
  co_await std::move(syncing);
  // `screen` is a QPointer and gives null here if the home frame was destroyed during the waits.
  device_expire_confirmation_dialog::dealDeviceExpireConfirmation(screen.data());
  container->read<ScheduledTaskStarter>().startTask({ScheduledTask::activity});
}

}  // namespace

QCoro::Task<void> autoLogin(ProviderContainer* container, QPointer<QWidget> screen) {
  // Created outside the try block and shared with the inner coroutine, so its value can still be
  // read after an exception has ended that one.
  const auto loading = std::make_shared<bool>(false);
  try {
    auto steps = logInAgain(container, screen, loading);
    co_await std::move(steps);
  } catch (const CallOfEndedSession&) {
    // The session ended otherwise (a logout meanwhile): the end told the user what happened.
  } catch (const AppException& error) {
    // Prefers the service's own message; without one the exception's text form is shown.
    failureToast(error.msg().value_or(error.toString()));
  } catch (const std::exception& error) {
    failureToast(QStringLiteral("登录失败: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    failureToast(QStringLiteral("登录失败: ") + QStringLiteral("unknown error"));
  }
  // Reached after success and after each of the handlers. The overlay is closed here unless the
  // 401 branch already did it or it was never shown.
  if (*loading) DialogService::instance().closeLoading();
}
