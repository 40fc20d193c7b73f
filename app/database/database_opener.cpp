/*
 * Opens the database on its schema and, if SQLite finds the file damaged, deletes it and tries
 * once more. The second attempt is outside the try block, so its failure goes to the caller
 * instead of starting another round.
 */
#include "database/database_opener.h"

#include <sqlite3.h>

#include <QFile>

#include "commons/log/brix_logs.h"
#include "database/database_error.h"
#include "database/database_schema.h"

namespace {

std::unique_ptr<SqliteConnection> openOnSchema(const QString& path) {
  auto connection = SqliteConnection::open(path);
  database_schema::migration(*connection);
  return connection;
}

// Compares primary codes so that extended ones count too: 267 (SQLITE_CORRUPT_VTAB) & 0xff is 11,
// SQLITE_CORRUPT.
bool isDamaged(const DatabaseException& error) {
  return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB;
}

}  // namespace

std::unique_ptr<SqliteConnection> openDeviceDatabase(const QString& path) {
  try {
    return openOnSchema(path);
  } catch (const DatabaseException& error) {
    if (!isDamaged(error)) throw;
    // The connection is closed by now (it went out of scope with the throw).
    BrixLogs::error(QStringLiteral("Device database unreadable, created anew"), error.message());
  }
  // The side files must go as well, since SQLite could apply a leftover journal to the new file.
  for (const QString& suffix :
       {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
    const QString file = path + suffix;
    if (QFile::exists(file) && !QFile::remove(file)) {
      throw DatabaseException(
          SQLITE_CANTOPEN,
          QStringLiteral("cannot delete the damaged device database %1").arg(file));
    }
  }
  return openOnSchema(path);
}
