#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>

#include "database/sqlite_connection.h"

// What a job on the worker gave: its value, or the error it failed with.
template <typename T>
struct WorkerOutcome {
  std::optional<T> value;
  std::exception_ptr error;
};

// The background thread that owns the database connection. Jobs run one at a time in the order
// they were submitted. The file is opened by the first job (through the opener); when opening
// fails, that job and every later one fail with the same error, and the file is not tried again.
class DatabaseWorker {
 public:
  using Opener = std::function<std::unique_ptr<SqliteConnection>()>;

  explicit DatabaseWorker(Opener opener);
  // Runs the jobs already submitted, closes the connection and ends the thread.
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  // Runs `work(connection)` on the worker and hands its outcome to `done`, on the worker thread.
  // `work` returning void gives a WorkerOutcome<std::monostate>.
  template <typename Work, typename Done>
  void submit(Work work, Done done) {
    post([this, work = std::move(work), done = std::move(done)]() mutable {
      using Result = std::invoke_result_t<Work&, SqliteConnection&>;
      using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
      WorkerOutcome<Value> outcome;
      try {
        if constexpr (std::is_void_v<Result>) {
          work(connection());
          outcome.value.emplace();
        } else {
          outcome.value.emplace(work(connection()));
        }
      } catch (...) {
        outcome.error = std::current_exception();
      }
      done(std::move(outcome));
    });
  }

 private:
  void post(std::function<void()> job);
  void run();
  SqliteConnection& connection();

  Opener _opener;
  std::unique_ptr<SqliteConnection> _connection;  // worker thread only
  std::exception_ptr _openError;                  // worker thread only

  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _jobs;
  bool _stopping = false;
  std::thread _thread;
};
