#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "commons/setting_value.h"

namespace kvstore {
template <class T>
class Box;
}
class AppDatabase;
class ControlDeviceDataModule;
class PersistentData;
class ProviderContainer;

#include "commons/ffi/varno_device_info.h"

// Process-wide statics of the UI application, read by code that runs outside any screen.
// Never instantiated. The operations that reach the providers, the settings and the database
// are defined with the application services in provider/ (global_initialize.cpp,
// global_settings_start.cpp, global_persistent_data.cpp, global_force_logout.cpp) and data/
// (global_control_devices.cpp); code below the providers reaches the logout through the
// installed SessionEndActions.
class Global {
 public:
  Global() = delete;

  static inline QString version;  // the application's version text, set at start-up
  static inline QString channel = QStringLiteral("pc");        // header "channel", PC-version code
  static inline QString platform = QStringLiteral("windows");  // header "platform"
  static inline int versionIterateNo = 0;    // build number of the installed client
  static inline QString apiBase;             // scheme and host of the service, "" when unset
  static inline QString customerServiceUrl;  // the service's customer web page, "" when unset
  // The service's mobile web site (scheme and host) that serves the user agreement
  // ("/vipagreement.html") and the privacy policy ("/privacy.html"); "" when unset.
  static inline QString mobileWebUrl;
  // Base address of the file host ("http://…/"), followed by an object key in the addresses
  // of cloud-disk uploads; "" when unset.
  static inline QString fileHost;
  static inline VarnoDeviceInfo deviceInfo;  // the machine facts read once at start-up

  // The box "cache" that holds the settings record under "persistentData"; open from
  // start-up on (initializeSettings).
  static inline std::shared_ptr<kvstore::Box<PersistentData>> persistentDataBox;
  // The provider container, through which code outside the screens reads app-wide state;
  // set when the GlobalDataNotifier is created, null until then (no user is logged in).
  static inline ProviderContainer* ref = nullptr;

  // The start-up, strictly in this order, each step waited for: the version; the machine facts
  // (the one call of the device-information library); "config.ini"; "Solvard/launcher.ini";
  // the leftovers of earlier runs' upload copies deleted (upload_copies::removeLeftovers) and
  // the part files of their killed downloads (download_folders::removeLeftoverParts); the
  // settings box and the remember-me rule; the HTTP client; the device database emptied.
  // A failing step ends it with that step's error.
  static QCoro::Task<void> initialize();

  // The device database ("cache.dll" in the application folder), created on first use and kept
  // for the rest of the process.
  static AppDatabase& database();
  // Closes the device database after the statements already issued; the next use opens it
  // again (tests, and a clean shutdown).
  static void closeDatabase();

  // Reads "config.ini" ([Common] channel, platform, apiBase, customerServiceUrl, fileHost,
  // mobileWebUrl) from the executable's folder and
  // returns the channel. A missing file keeps the statics; a missing key gives its default.
  // An apiBase of plain http to a host other than this machine throws std::runtime_error and
  // changes nothing (api_base::require).
  static QString readChannel();
  // Reads "launcher.ini" ([system] versionIterateNo) in the updater's folder "Solvard" beside the
  // program, where the updater writes it (not the application folder), and returns the build
  // number.
  static int readLauncher();

  // Start-up steps for the settings: opens the box "cache" in the executable's folder (a box
  // file whose content is damaged is moved aside and logged, and the box starts empty; one that
  // cannot be read for now is kept as it is and logged, and the box starts empty with its saves
  // held back), stores a default record when the box holds none and waits for that write;
  // then, unless "rememberMe" is true, forgets the remembered login tokens.
  static QCoro::Task<void> initializeSettings();

  // One setting by its exact key (no key: the record itself), or none. `filter` names the
  // account for "userToken", "isAuthed" and "isNoWeakPassword".
  static SettingValue getPersistentData(const std::optional<QString>& key = std::nullopt,
                                        const std::optional<QString>& filter = std::nullopt);
  // Changes one setting by its exact key and, when that changed the record, starts saving it
  // (without waiting) and returns true. A value of the wrong kind throws SettingTypeError and
  // leaves the record as it was.
  static bool setPersistentData(const std::optional<QString>& key = std::nullopt,
                                const SettingValue& value = {});

  // The application-wide list of controlled devices, created on first use.
  static ControlDeviceDataModule& controlDeviceDataModule();

  // The forced logout after a ban or an ended login: shows "正在清理数据...", forgets the
  // current account's token and clears the session (when `ref` is set), closes the overlay and
  // opens the login dialog without waiting for it.
  static QCoro::Task<void> forceLogout();
};
