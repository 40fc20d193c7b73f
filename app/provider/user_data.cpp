/*
 * Holds the session as one value that is replaced whole: a change copies the current state, alters
 * the copy and publishes it to the listeners. Cleaning up around the session goes through
 * UserSessionServices, looked up in the container when needed. Switching users waits for the
 * clean-up and drops the token last, while logging out starts the clean-up and resets the state at
 * once. Listeners such as onSessionEnd recognise the end of a session by comparing tokens.
 */
#include "provider/user_data.h"

#include <algorithm>
#include <memory>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/setting_value.h"
#include "provider/provider_container.h"
#include "provider/user_session_services.h"

UserDataState UserDataState::copyWith(UserDataChanges changes) const {
  UserDataState next = *this;
  // An empty optional means "keep", so this cannot turn a field back to none; clearing passes an
  // empty value instead, as switchUser does.
  if (changes.token) next.token = std::move(changes.token);
  if (changes.data) next.data = std::move(changes.data);
  if (changes.deviceListWidthStatus) next.deviceListWidthStatus = *changes.deviceListWidthStatus;
  return next;
}

bool UserDataState::isLoggedIn() const {
  return token && !token->isEmpty() && data && data->mobile;
}

int UserDataState::deviceListWidth() const {
  const auto it = deviceListWidths.find(deviceListWidthStatus);
  // at(0) throws if the table has no entry for 0, so that entry must stay.
  return it == deviceListWidths.end() ? deviceListWidths.at(0) : it->second;
}

std::optional<QString> UserDataState::mobile() const { return data ? data->mobile : std::nullopt; }

UserDataNotifier::UserDataNotifier(ProviderContainer& container)
    : StateNotifier(UserDataState{}), _container(container) {}

void UserDataNotifier::login(UserLoginArgs args) {
  if (args.token || args.data) {
    setState(state().copyWith({.token = std::move(args.token), .data = std::move(args.data)}));
  }
  auto& services = _container.read<UserSessionServices>();
  // Read after publishing, so a new record's mobile is sent; with only a token given, it is the
  // mobile of the record already held.
  services.tellRunnerUser(state().mobile().value_or(QString()));
  startDetached(services.showDevicePage());
}

QCoro::Task<void> UserDataNotifier::switchUser() {
  auto& services = _container.read<UserSessionServices>();
  co_await services.showDevicePage();
  co_await services.resetDeviceTree();
  co_await services.cleanDeviceData();
  co_await services.clearDevicesData();
  co_await services.clearCloudAccount();
  co_await services.clearUploads();
  co_await services.clearSelectedDeviceCloudIds();
  // Comes last, so a step that throws leaves the old token and record in place.
  setState(state().copyWith({.token = QString(), .data = UserInfoData{}}));
}

void UserDataNotifier::logoutAndClean() {
  auto& services = _container.read<UserSessionServices>();
  startDetached(services.requestLogout());
  startDetached(services.showDevicePage());
  // The account must be read before the state is reset below, which leaves no mobile.
  Global::setPersistentData(QStringLiteral("userToken"),
                            SettingValue::map({{QStringLiteral("user"), state().mobile()}}));
  startDetached(services.cleanDeviceData());
  startDetached(services.clearDevicesData());
  startDetached(services.clearCloudAccount());
  startDetached(services.clearUploads());
  startDetached(services.clearSelectedDeviceCloudIds());
  startDetached(services.resetDeviceTree());
  // Unlike switchUser, this also returns the width status to 0.
  setState(UserDataState{});
}

void UserDataNotifier::updateUserData(const nlohmann::ordered_json& changes) {
  if (!state().data || !changes.is_object() || changes.empty()) return;
  nlohmann::ordered_json merged = state().data->toJson();
  // Replaces top-level keys only: a nested object in the changes overwrites the old one whole.
  for (const auto& [key, value] : changes.items()) merged[key] = value;
  setState(state().copyWith({.data = UserInfoData::fromJson(merged)}));
}

void UserDataNotifier::expandDeviceList(bool expand) {
  const int status = state().deviceListWidthStatus;
  // At status 1, widening gives min(2, 1) = 1, which equals the current status, so nothing is
  // published.
  const int next = expand ? std::min(status + 1, 1) : std::max(status - 1, -1);
  if (next != status) setState(state().copyWith({.deviceListWidthStatus = next}));
}

Subscription onSessionEnd(UserDataNotifier& session, std::function<void()> ended) {
  // Starts from the token in force now, so the end of a session already running is noticed too.
  auto token = std::make_shared<QString>(session.state().token.value_or(QString()));
  return session.listen([token, ended = std::move(ended)](const UserDataState& state) {
    const QString now = state.token.value_or(QString());
    // Going from "a" to "b" or to empty counts as an end; from empty to "a", or "a" to "a", does
    // not.
    const bool endedNow = !token->isEmpty() && now != *token;
    *token = now;
    // The new token is stored first, so a state change made inside the callback does not report
    // the same end again.
    if (endedNow) ended();
  });
}
