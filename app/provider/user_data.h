#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "commons/network/model/user_info_response.h"
#include "commons/utils/subscription.h"
#include "provider/state_notifier.h"

class ProviderContainer;

// Width in logical pixels of the device list for each width status.
inline const std::map<int, int> deviceListWidths = {{-1, 0}, {0, 300}, {1, 520}};

// Fields to replace in UserDataState::copyWith; those left empty keep their value.
struct UserDataChanges {
  std::optional<QString> token = std::nullopt;
  std::optional<UserInfoData> data = std::nullopt;
  std::optional<int> deviceListWidthStatus = std::nullopt;
};

// Who is logged in: the session token, the user record and the width status of the device
// list. Immutable; every change makes a new one.
struct UserDataState {
  std::optional<QString> token = std::nullopt;      // sent as "Authorization"
  std::optional<UserInfoData> data = std::nullopt;  // the record; its mobile is the account
  int deviceListWidthStatus = 0;                    // -1, 0 or 1

  UserDataState copyWith(UserDataChanges changes) const;

  // A non-empty token and a record with a mobile (the empty mobile counts as present).
  bool isLoggedIn() const;
  // The width of the device list for the status; an unknown status counts as 0.
  int deviceListWidth() const;
  // The account: the record's mobile, or none.
  std::optional<QString> mobile() const;

  bool operator==(const UserDataState&) const = default;
};

// What a login gives UserDataNotifier::login; either may be left out.
struct UserLoginArgs {
  std::optional<QString> token = std::nullopt;
  std::optional<UserInfoData> data = std::nullopt;
};

// Holds the session state. Screens read it and redraw on changes; the login flows fill it,
// and logout, forced logout and the password screens clear it.
class UserDataNotifier : public StateNotifier<UserDataState> {
 public:
  explicit UserDataNotifier(ProviderContainer& container);

  // Publishes the given token and/or record (when either is given), then tells the runner the
  // session's account ("SwitchUser", the empty text when there is none) and switches the home
  // frame to "device"; waits for neither.
  void login(UserLoginArgs args = {});

  // Clears everything of the previous session before a new login, each step waited for:
  // device page, device tree reset, device data clean, device tables emptied, cloud-disk
  // selection and selected cloud ids cleared; then an empty token and an empty record (the
  // width status stays). A failing step ends it with that failure.
  QCoro::Task<void> switchUser();

  // Ends the session: the logout request, the device page, forgetting the account's
  // remembered token and the clearing steps are started without waiting; the state becomes
  // a fresh one at once.
  void logoutAndClean();

  // Merges the entries of `changes` into the user record (theirs win) when there is a record
  // and `changes` is a non-empty object. Throws std::invalid_argument when a merged value has
  // the wrong type; the state then stays.
  void updateUserData(const nlohmann::ordered_json& changes);

  // Widens (true) or narrows (false) the device list by one step, between -1 and 1; publishes
  // only when the status changed.
  void expandDeviceList(bool expand);

 private:
  ProviderContainer& _container;
};

// Calls `ended` each time a session ends, whatever ends it (logout, forced logout, the clearing
// before a login, a switch of account): the token that the session ran under is cleared or
// replaced. It runs synchronously with the state change, before the next account's first frame,
// so whatever holds something built for the account that left can drop it there.
[[nodiscard]] Subscription onSessionEnd(UserDataNotifier& session, std::function<void()> ended);
