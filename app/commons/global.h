#pragma once

#include <QString>

#include "commons/ffi/varno_device_info.h"

// Process-wide statics of the UI application, read by code that runs outside any screen.
// Never instantiated.
class Global {
 public:
  Global() = delete;

  static inline QString channel = QStringLiteral("pc");        // header "channel", PC-version code
  static inline QString platform = QStringLiteral("windows");  // header "platform"
  static inline int versionIterateNo = 0;  // build number of the installed client
  static inline QString apiBase;           // scheme and host of the service, "" when unset
  static inline VarnoDeviceInfo deviceInfo;  // the machine facts read once at start-up

  // Reads "config.ini" ([Common] channel, platform, apiBase) from the executable's folder and
  // returns the channel. A missing file keeps the statics; a missing key gives its default.
  static QString readChannel();
  // Reads "Solvard/launcher.ini" ([system] versionIterateNo) and returns the build number.
  static int readLauncher();
};
