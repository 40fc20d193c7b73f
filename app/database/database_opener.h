#pragma once

#include <QString>
#include <memory>

#include "database/sqlite_connection.h"

// Opens the device database file `path` (created when missing) and brings it to the schema
// (database_schema::migration). The file is only a cache emptied at every start, so a file that
// SQLite reports as damaged or as not a database is deleted, with its -wal, -shm and -journal
// files, and created anew, with one entry in the application log. Any other failure (a file of
// another schema version, a folder that cannot be written) is passed on and the file is left
// as it was.
std::unique_ptr<SqliteConnection> openDeviceDatabase(const QString& path);
