#pragma once

// Reads a database file as another process would, outside the application.
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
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

// Every row of `sql` over the file opened read-only, each row's columns as text joined by '|'
// (a null column as "<null>"); none when the file cannot be opened or the statement not run.
inline std::optional<QStringList> queryRows(const QString& file, const std::string& sql) {
  std::optional<QStringList> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 20000);  // the application may be writing it
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      rows.emplace();
      while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
          columns << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        *rows << columns.join('|');
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace database_file
