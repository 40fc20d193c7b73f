#include "database/database_worker.h"

#include <pthread.h>

#include "database/database_error.h"

DatabaseWorker::DatabaseWorker(Opener opener)
    : _opener(std::move(opener)), _thread([this] { run(); }) {}

DatabaseWorker::~DatabaseWorker() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  _thread.join();
}

void DatabaseWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(_mutex);
    if (_stopping) {
      throw DatabaseException(SQLITE_MISUSE, QStringLiteral("the device database is closed"));
    }
    _jobs.push_back(std::move(job));
  }
  _wake.notify_one();
}

void DatabaseWorker::run() {
  pthread_setname_np(pthread_self(), "DeviceDatabase");
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
    if (_jobs.empty()) break;  // stopping and drained
    auto job = std::move(_jobs.front());
    _jobs.pop_front();
    lock.unlock();
    try {
      job();  // a job reports its own errors to its caller (see submit)
    } catch (...) {
      // Only the hand-off of an outcome could throw here; the worker must go on regardless.
    }
    lock.lock();
  }
  lock.unlock();
  _connection.reset();
}

SqliteConnection& DatabaseWorker::connection() {
  if (_openError) std::rethrow_exception(_openError);
  if (!_connection) {
    try {
      _connection = _opener();
    } catch (...) {
      _openError = std::current_exception();
      throw;
    }
  }
  return *_connection;
}
