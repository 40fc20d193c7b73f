#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "database/database_worker.h"
#include "database/sql_result.h"
#include "database/sql_statement.h"
#include "database/table_watchers.h"
#include "database/worker_call.h"

using StreamErrorHandler = std::function<void(const std::exception&)>;

// Keeps a listener of a change stream alive: while it exists the listener hears every result;
// destroying it (or cancel()) stops that, including a result already on its way. Move-only;
// a screen keeps it as a member so that the listening ends with the screen.
class StreamSubscription {
 public:
  StreamSubscription() = default;
  StreamSubscription(std::weak_ptr<TableWatchers> watchers, quint64 key);
  ~StreamSubscription();
  StreamSubscription(StreamSubscription&& other) noexcept;
  StreamSubscription& operator=(StreamSubscription&& other) noexcept;
  StreamSubscription(const StreamSubscription&) = delete;
  StreamSubscription& operator=(const StreamSubscription&) = delete;

  void cancel();

 private:
  std::weak_ptr<TableWatchers> _watchers;
  quint64 _key = 0;
};

// Hands a failed run of a stream's query to its error handler, or to the application log when
// the listener gave none.
void reportStreamError(const std::exception_ptr& error, const StreamErrorHandler& onError);

// Runs a listener's callback on the event loop; an error escaping it is logged as an uncaught
// error instead of crossing the event loop.
void runListener(const std::function<void()>& call);

// A query of the device database that emits its result when it is first listened to and again
// after every completed write to a table it reads. The value is made on the database worker (so
// the reader and mapper must not touch GUI objects); listeners are called on the GUI thread with
// one immutable value shared by all who keep it.
template <typename T>
class ChangeStream {
 public:
  using Mapper = std::function<T(const SqlResult&)>;
  // Makes the value on the worker; `written` holds the rows the waking write inserted, or null.
  using Reader = std::function<T(SqliteConnection& connection, const WrittenRows* written)>;
  using Snapshot = std::shared_ptr<const T>;

  // The rows of `query`, mapped.
  ChangeStream(std::shared_ptr<TableWatchers> watchers, SqlQuery query, Mapper map)
      : _watchers(std::move(watchers)), _tables(query.tables) {
    _read = [query = std::move(query), map = std::move(map)](SqliteConnection& connection,
                                                             const WrittenRows*) {
      return map(connection.query(query.sql, query.params));
    };
  }
  // The value `read` makes, again after every write to one of `tables`.
  ChangeStream(std::shared_ptr<TableWatchers> watchers, QStringList tables, Reader read)
      : _watchers(std::move(watchers)), _tables(std::move(tables)), _read(std::move(read)) {}

  // The same stream with each value passed through `then` on the worker as well.
  template <typename U>
  ChangeStream<U> then(std::function<U(T)> then) const {
    return ChangeStream<U>(_watchers, _tables,
                           [read = _read, then = std::move(then)](SqliteConnection& connection,
                                                                  const WrittenRows* written) {
                             return then(read(connection, written));
                           });
  }

  // Starts a listener: `onData` gets each result; `onError` each failure of the query or the
  // mapping (without it, failures go to the application log).
  [[nodiscard]] StreamSubscription listen(std::function<void(const T&)> onData,
                                          StreamErrorHandler onError = {}) const {
    return listenShared([onData = std::move(onData)](const Snapshot& value) { onData(*value); },
                        std::move(onError));
  }
  // The same, handing over the value itself: a listener keeps it without copying it.
  [[nodiscard]] StreamSubscription listenShared(std::function<void(const Snapshot&)> onData,
                                                StreamErrorHandler onError = {}) const {
    struct Listener {
      std::function<void(const Snapshot&)> onData;
      StreamErrorHandler onError;
    };
    auto listener = std::make_shared<Listener>(Listener{std::move(onData), std::move(onError)});
    auto refresh = [read = _read, listener](DatabaseWorker& worker,
                                            const std::shared_ptr<const WrittenRows>& written) {
      std::weak_ptr<Listener> weak = listener;
      worker.submit(
          [read, written](SqliteConnection& connection) {
            return std::make_shared<const T>(read(connection, written.get()));
          },
          [weak](WorkerOutcome<Snapshot> outcome) {
            auto result = std::make_shared<WorkerOutcome<Snapshot>>(std::move(outcome));
            postToGuiThread([weak, result] {
              const auto alive = weak.lock();
              if (!alive) return;
              runListener([&] {
                if (result->error) {
                  reportStreamError(result->error, alive->onError);
                } else {
                  alive->onData(*result->value);
                }
              });
            });
          });
    };
    const quint64 key = _watchers->add(_tables, std::move(refresh));
    return StreamSubscription(_watchers, key);
  }

 private:
  std::shared_ptr<TableWatchers> _watchers;
  QStringList _tables;
  Reader _read;
};
