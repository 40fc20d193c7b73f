#pragma once

#include <sqlite3.h>

#include <QCoroTask>
#include <QString>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "database/app_database.h"

namespace storage_test {

// A fixture record of tests/storage/fixtures.
nlohmann::ordered_json fixture(const char* name);

template <typename T>
struct Awaited {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
};

// Awaits the task and keeps its error: QCoro::waitFor alone would wait forever for a task that
// throws.
template <typename T>
QCoro::Task<Awaited<T>> captured(QCoro::Task<T> task) {
  Awaited<T> outcome;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      outcome.value = true;
    } else {
      outcome.value = co_await task;
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

// Waits on the event loop for a task of the database; its error is rethrown here.
template <typename T>
T await(QCoro::Task<T>&& task) {
  Awaited<T> outcome = QCoro::waitFor(captured(std::move(task)));
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// Returns once every result and change notice of the statements issued so far has been handed
// to its receiver: the worker runs statements in order and the GUI thread takes the hand-offs
// in order, so a trivial query issued now is answered last.
void settle(AppDatabase& database);

// The number of entries with `message` in the application log so far.
int logEntries(const QString& message);

// The file's bytes ("" when missing).
QByteArray fileBytes(const QString& path);

// A plain SQLite connection beside the one under test, to set up and inspect files.
class RawSqlite {
 public:
  explicit RawSqlite(const QString& path);
  ~RawSqlite();
  RawSqlite(const RawSqlite&) = delete;
  RawSqlite& operator=(const RawSqlite&) = delete;

  void exec(const std::string& sql);
  // The first cell of the first row as text ("<none>" without a row, "<null>" for NULL).
  std::string text(const std::string& sql);
  long long integer(const std::string& sql);

 private:
  sqlite3* _handle = nullptr;
};

}  // namespace storage_test
