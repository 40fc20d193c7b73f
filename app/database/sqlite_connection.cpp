/*
 * Runs SQL on one SQLite handle and turns every failure into a DatabaseException. A call goes
 * through prepared(), which finds or compiles the statement, then a Reset guard, then binding,
 * then stepping; the guard has to exist before binding so that an exception also leaves the cached
 * statement ready for its next use. Cached statements belong to the connection and are finalized
 * when the cache overflows or the connection ends. SqliteTransaction sends BEGIN, COMMIT and
 * ROLLBACK down the same path.
 */
#include "database/sqlite_connection.h"

#include <QFile>

#include "database/database_error.h"

namespace {

// Prepared statements kept per connection; dynamic queries (a list of ids of varying length)
// could otherwise grow the cache without end.
constexpr int kStatementCacheLimit = 64;

// How long a statement waits for another process that holds the file (reading it, say) before it
// fails as busy. The connection lives on the database worker, so the wait never holds up the
// window; without it a write committed while anyone else reads the file fails and is lost.
constexpr int kBusyWaitMs = 5000;

// Returns a cached statement to its unrun state on every way out of the call. Without the reset, a
// query abandoned midway would keep its read lock on the file; clearing the bindings releases the
// copied texts.
struct Reset {
  sqlite3_stmt* statement;
  ~Reset() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

SqlValue readCell(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
      return std::monostate{};
    default: {
      // Text, and a blob read as text (no column of ours holds blobs).
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      // The text call comes first because it may convert the cell to UTF-8, and the byte count has
      // to be that of the converted text. The pointer lasts only until the next step or reset,
      // hence the copy.
      return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
  }
}

}  // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path) {
  sqlite3* handle = nullptr;
  // NOMUTEX drops SQLite's own lock on the connection, so callers must keep to one thread at a
  // time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr);
  if (code != SQLITE_OK) {
    const QString message = handle != nullptr ? QString::fromUtf8(sqlite3_errmsg(handle))
                                              : QString::fromUtf8(sqlite3_errstr(code));
    // SQLite usually hands back a handle even when opening fails, and it must still be closed. The
    // message is copied out before that, since it belongs to the handle; closing null does
    // nothing.
    sqlite3_close_v2(handle);
    throw DatabaseException(code, QStringLiteral("cannot open the device database %1: %2 (code %3)")
                                      .arg(path, message)
                                      .arg(code));
  }
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, kBusyWaitMs);
  return std::unique_ptr<SqliteConnection>(new SqliteConnection(handle, path));
}

SqliteConnection::SqliteConnection(sqlite3* handle, QString path)
    : _handle(handle), _path(std::move(path)) {}

SqliteConnection::~SqliteConnection() {
  // Statements go before the handle: sqlite3_close_v2 keeps a connection with unfinalized
  // statements alive.
  for (sqlite3_stmt* statement : std::as_const(_statements)) sqlite3_finalize(statement);
  sqlite3_close_v2(_handle);
}

sqlite3_stmt* SqliteConnection::prepared(const QString& sql) {
  // Copies of one QString share their buffer, so the pointer test settles a repeated text without
  // comparing characters.
  if (_lastStatement != nullptr && (sql.constData() == _lastSql.constData() || sql == _lastSql)) {
    return _lastStatement;
  }
  sqlite3_stmt* statement = _statements.value(sql, nullptr);
  if (statement == nullptr) {
    // The 65th distinct text empties the whole cache instead of evicting one entry. That
    // invalidates every pointer handed out before, so no caller may hold a statement across
    // another prepared() call.
    if (_statements.size() >= kStatementCacheLimit) {
      for (sqlite3_stmt* old : std::as_const(_statements)) sqlite3_finalize(old);
      _statements.clear();
      _lastStatement = nullptr;
    }
    const QByteArray text = sql.toUtf8();
    const int code = sqlite3_prepare_v3(_handle, text.constData(), static_cast<int>(text.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
      sqlite3_finalize(statement);
      fail(code, sql);
    }
    // SQLite reports success with no statement for a text that is blank or only a comment.
    // Throwing here keeps null out of the cache.
    if (statement == nullptr) {
      throw DatabaseException(SQLITE_MISUSE, QStringLiteral("empty statement: %1").arg(sql));
    }
    _statements.insert(sql, statement);
  }
  _lastSql = sql;
  _lastStatement = statement;
  return statement;
}

namespace {

// Binds values to a statement in parameter order, failing on a value too many or an error.
class StatementSink final : public ParameterSink {
 public:
  explicit StatementSink(sqlite3_stmt* statement)
      : _statement(statement), _expected(sqlite3_bind_parameter_count(statement)) {}

  void addNull() override { check(sqlite3_bind_null(_statement, next())); }
  void addInteger(qint64 value) override { check(sqlite3_bind_int64(_statement, next(), value)); }
  void addReal(double value) override { check(sqlite3_bind_double(_statement, next(), value)); }
  void addText(const QString& value) override {
    // The length is in bytes, so three UTF-16 units give 6. SQLITE_TRANSIENT makes SQLite copy the
    // text, which may be gone by the time the statement is stepped.
    check(sqlite3_bind_text16(_statement, next(), value.utf16(),
                              static_cast<int>(value.size() * sizeof(char16_t)), SQLITE_TRANSIENT));
  }

  int expected() const { return _expected; }
  int given() const { return _given; }
  int failure() const { return _failure; }

 private:
  // SQLite numbers parameters from 1, so the count is raised before use and afterwards equals the
  // number of values offered.
  int next() { return ++_given; }
  void check(int code) {
    // Keeps the first error, as later values are still offered after one has failed.
    if (code != SQLITE_OK && _failure == SQLITE_OK) _failure = code;
  }

  sqlite3_stmt* _statement;
  int _expected;
  int _given = 0;
  int _failure = SQLITE_OK;
};

}  // namespace

void SqliteConnection::bind(sqlite3_stmt* statement, const QString& sql,
                            const std::vector<SqlValue>& params) {
  StatementSink sink(statement);
  // Checked before binding because SQLite runs a statement with unbound parameters as if they were
  // NULL, without an error.
  if (sink.expected() != static_cast<int>(params.size())) {
    throw DatabaseException(SQLITE_RANGE,
                            QStringLiteral("the statement takes %1 values, %2 given: %3")
                                .arg(sink.expected())
                                .arg(params.size())
                                .arg(sql));
  }
  for (const SqlValue& value : params) sink.add(value);
  if (sink.failure() != SQLITE_OK) fail(sink.failure(), sql);
}

SqlResult SqliteConnection::query(const QString& sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* statement = prepared(sql);
  Reset reset{statement};
  bind(statement, sql, params);
  const int columnCount = sqlite3_column_count(statement);
  QStringList names;
  names.reserve(columnCount);
  for (int c = 0; c < columnCount; ++c) {
    names.append(QString::fromUtf8(sqlite3_column_name(statement, c)));
  }
  // One list of names is shared by all rows of the result instead of being copied into each.
  const auto columns = std::make_shared<const SqlColumns>(std::move(names));
  SqlResult rows;
  for (;;) {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_DONE) break;
    if (code != SQLITE_ROW) fail(code, sql);
    std::vector<SqlValue> values;
    values.reserve(static_cast<size_t>(columnCount));
    for (int c = 0; c < columnCount; ++c) values.push_back(readCell(statement, c));
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

qint64 SqliteConnection::execute(const QString& sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* statement = prepared(sql);
  Reset reset{statement};
  bind(statement, sql, params);
  return step(statement, sql);
}

// A write without `rows` takes the ordinary path. Otherwise the row binds its own values straight
// into the statement, so their number is known only afterwards: with 3 parameters and 2 values
// given, it throws before anything is stepped.
qint64 SqliteConnection::execute(const SqlWrite& write) {
  if (!write.rows) return execute(write.sql, write.params);
  sqlite3_stmt* statement = prepared(write.sql);
  Reset reset{statement};
  StatementSink sink(statement);
  write.rows->bind(write.row, sink);
  if (sink.given() != sink.expected()) {
    throw DatabaseException(SQLITE_RANGE,
                            QStringLiteral("the statement takes %1 values, %2 given: %3")
                                .arg(sink.expected())
                                .arg(sink.given())
                                .arg(write.sql));
  }
  if (sink.failure() != SQLITE_OK) fail(sink.failure(), write.sql);
  return step(statement, write.sql);
}

qint64 SqliteConnection::step(sqlite3_stmt* statement, const QString& sql) {
  int code = sqlite3_step(statement);
  while (code == SQLITE_ROW) code = sqlite3_step(statement);  // a pragma that answers a row
  if (code != SQLITE_DONE) fail(code, sql);
  // This is the count of the latest INSERT, UPDATE or DELETE on the connection; statements such as
  // BEGIN leave it as it was.
  return sqlite3_changes64(_handle);
}

// NULL, text and floating-point cells also give 0, so a caller can't tell them from a stored 0.
qint64 SqliteConnection::queryInteger(const QString& sql) {
  const SqlResult rows = query(sql);
  if (rows.empty() || rows.front().values().empty()) return 0;
  const SqlValue& cell = rows.front().values().front();
  if (const auto* integer = std::get_if<qint64>(&cell)) return *integer;
  return 0;
}

// The two counters complement each other: total changes counts only this connection's rows, while
// data_version moves only for commits made by others.
SqliteConnection::ChangeMark SqliteConnection::changeMark() {
  return ChangeMark{sqlite3_total_changes64(_handle),
                    queryInteger(QStringLiteral("PRAGMA data_version"))};
}

// Has to run before any other call on the handle replaces its error state. The low byte of an
// extended code is its primary code: for code 19 with extended 2067, 2067 & 0xff is 19, so 2067 is
// reported. When the two disagree, the handle's code belongs to something else and `code` stands.
void SqliteConnection::fail(int code, const QString& sql) const {
  const int extended = sqlite3_extended_errcode(_handle);
  const int reported = (extended & 0xff) == (code & 0xff) ? extended : code;
  throw DatabaseException(reported, QStringLiteral("%1 (code %2) while running: %3")
                                        .arg(QString::fromUtf8(sqlite3_errmsg(_handle)))
                                        .arg(reported)
                                        .arg(sql));
}

// If BEGIN throws, the object was never constructed and its destructor doesn't run, so no ROLLBACK
// is sent.
SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : _connection(connection) {
  _connection.execute(QStringLiteral("BEGIN"));
}

SqliteTransaction::~SqliteTransaction() {
  if (!_open) return;
  try {
    _connection.execute(QStringLiteral("ROLLBACK"));
  } catch (const DatabaseException&) {
    // SQLite may have rolled back already (after a full disk, for instance); nothing is left.
  }
}

void SqliteTransaction::commit() {
  _connection.execute(QStringLiteral("COMMIT"));
  // Reached only when COMMIT succeeded. A commit that fails, as busy for instance, throws with
  // _open still true, and the destructor rolls back.
  _open = false;
}
