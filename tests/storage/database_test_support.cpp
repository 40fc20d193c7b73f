/*
 * Gives the storage tests one shared application folder and the helpers they use to load fixtures,
 * wait for the database, count log entries and inspect files. The environment is registered before
 * the tests start, set up once ahead of them and torn down after the last. The raw connection
 * works beside the database under test and turns SQLite errors into exceptions.
 */
#include "database_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "commons/executable_folder.h"
#include "commons/log/brix_logs.h"
#include "offscreen_app.h"
#include "temp_app_dir.h"

namespace storage_test {

namespace {

// One application folder for the whole test program: the application log (a process-wide
// facility) and the default database file live there. Each test keeps its own files apart.
class StorageEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    test_support::offscreenApplication();
    _dir = std::make_unique<test_support::TempAppDir>();
    QDir().mkpath(_dir->file(QStringLiteral("logs")));  // the log writes into an existing folder
  }
  void TearDown() override {
    // Pending log entries are written out while their folder still exists.
    BrixLogs::flush();
    _dir.reset();
  }

 private:
  std::unique_ptr<test_support::TempAppDir> _dir;
};

// Registration happens while the program's globals are initialised; googletest then owns the
// environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new StorageEnvironment);

}  // namespace

nlohmann::ordered_json fixture(const char* name) {
  std::ifstream in(std::string(VEYRA_STORAGE_FIXTURES) + "/" + name);
  if (!in) throw std::runtime_error(std::string("missing fixture ") + name);
  return nlohmann::ordered_json::parse(in);
}

void settle(AppDatabase& database) {
  await(database.select(SqlQuery{QStringLiteral("SELECT 1"), {}, {}}));
}

int logEntries(const QString& message) {
  BrixLogs::flush();
  QFile file(executableFolder() + QStringLiteral("logs/rendering.log"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // The bracket ties the match to the start of an entry's message, but not to its end: "save" also
  // counts an entry "] saved".
  return static_cast<int>(QString::fromUtf8(file.readAll()).count(QStringLiteral("] ") + message));
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RawSqlite::RawSqlite(const QString& path) {
  if (sqlite3_open(QFile::encodeName(path).constData(), &_handle) != SQLITE_OK) {
    throw std::runtime_error("cannot open " + path.toStdString());
  }
}

RawSqlite::~RawSqlite() { sqlite3_close(_handle); }

void RawSqlite::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(_handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied first because the next call frees SQLite's buffer.
    const std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(sql + ": " + message);
  }
}

std::string RawSqlite::text(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(_handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(_handle));
  }
  std::string result = "<none>";
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* cell = sqlite3_column_text(statement, 0);
    // The cell's memory belongs to the statement, so its text is copied before the statement is
    // finalized.
    result = cell != nullptr ? reinterpret_cast<const char*>(cell) : "<null>";
  }
  sqlite3_finalize(statement);
  return result;
}

long long RawSqlite::integer(const std::string& sql) { return std::stoll(text(sql)); }

}  // namespace storage_test
