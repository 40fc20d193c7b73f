#pragma once

#include <QString>

namespace native {

// The device database file: "cache.dll" in the application folder.
QString databaseFile();

}  // namespace native
