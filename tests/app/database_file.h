#pragma once

// Reads a number from a database file as another process would, outside the application.
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <string>

namespace database_file {

// The first column of the first row of `sql` over the file opened read-only; -1 when the file
// cannot be opened or the statement gives no row.
inline int queryInt(const QString& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

inline int userVersion(const QString& file) { return queryInt(file, "PRAGMA user_version"); }

}  // namespace database_file
