#pragma once

#include <QString>

// The folder that holds the user's runtime files ("config.ini", "cache.dll", "logs/", ...):
// the folder named by the environment variable VEYRA_APP_DIR when it is set and not empty,
// otherwise the folder of the running executable. Always ends with "/", so a file name can be
// appended directly. Only data is read from it: no library or program is ever loaded or started
// from this folder (see programFolder).
QString executableFolder();

// The folder of the running executable (the runner's, when the application is loaded by it),
// whatever VEYRA_APP_DIR says: where the code shipped with the program lies (the
// device-information library, the APK tool, the updater). Always ends with "/".
QString programFolder();
