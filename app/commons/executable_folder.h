#pragma once

#include <QString>

// The folder that holds the client's runtime files ("config.ini", "cache.dll", "logs/", ...):
// the folder named by the environment variable VEYRA_APP_DIR when it is set and not empty,
// otherwise the folder of the running executable. Always ends with "/", so a file name can be
// appended directly.
QString executableFolder();
