#pragma once

#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "database/sql_result.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"

// One open SQLite file. Every statement is prepared (and kept for reuse) and every value is
// bound; nothing is ever spliced into SQL text. Used by one thread at a time: the database
// worker that owns it.
class SqliteConnection {
 public:
  // Opens `path` for reading and writing, creating the file when it does not exist. Fails with a
  // DatabaseException; nothing is read yet, so a damaged file shows only at the first statement.
  static std::unique_ptr<SqliteConnection> open(const QString& path);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs a SELECT (or a pragma that answers rows) and returns all of its rows.
  SqlResult query(const QString& sql, const std::vector<SqlValue>& params = {});
  // Runs a statement that answers no rows and returns the number of rows it changed.
  qint64 execute(const QString& sql, const std::vector<SqlValue>& params = {});
  // The same for a write, with its parameters or its row of parameters.
  qint64 execute(const SqlWrite& write);
  // The first column of the first row of a query, as an integer (0 when it answers nothing).
  qint64 queryInteger(const QString& sql);

  const QString& path() const { return _path; }

  // Where the file's contents stand: it moves with every row this connection changes and every
  // commit made through another connection. Equal marks mean the rows read the same.
  struct ChangeMark {
    qint64 ownChanges = 0;
    qint64 dataVersion = 0;
    bool operator==(const ChangeMark&) const = default;
  };
  ChangeMark changeMark();

 private:
  SqliteConnection(sqlite3* handle, QString path);
  sqlite3_stmt* prepared(const QString& sql);
  void bind(sqlite3_stmt* statement, const QString& sql, const std::vector<SqlValue>& params);
  qint64 step(sqlite3_stmt* statement, const QString& sql);
  [[noreturn]] void fail(int code, const QString& sql) const;

  sqlite3* _handle;
  QString _path;
  QHash<QString, sqlite3_stmt*> _statements;
  // The statement of the last call, so that a run of identical statements (a bulk insert)
  // skips the lookup.
  QString _lastSql;
  sqlite3_stmt* _lastStatement = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& connection);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteConnection& _connection;
  bool _open = true;
};
