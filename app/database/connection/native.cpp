/*
 * Places the database file by appending its name to the executable's folder.
 */
#include "database/connection/native.h"

#include "commons/executable_folder.h"

namespace native {

QString databaseFile() { return executableFolder() + QStringLiteral("cache.dll"); }

}  // namespace native
