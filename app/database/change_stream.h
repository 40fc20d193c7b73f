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
// after every completed write to a table it reads. The rows are mapped to T on the database
// worker (so the mapper must not touch GUI objects); listeners are called on the GUI thread.
template <typename T>
class ChangeStream {
 public:
  using Mapper = std::function<T(const SqlResult&)>;

  ChangeStream(std::shared_ptr<TableWatchers> watchers, SqlQuery query, Mapper map)
      : _watchers(std::move(watchers)), _query(std::move(query)), _map(std::move(map)) {}

  // Starts a listener: `onData` gets each result; `onError` each failure of the query or the
  // mapping (without it, failures go to the application log).
  [[nodiscard]] StreamSubscription listen(std::function<void(const T&)> onData,
                                          StreamErrorHandler onError = {}) const {
    struct Listener {
      std::function<void(const T&)> onData;
      StreamErrorHandler onError;
    };
    auto listener = std::make_shared<Listener>(Listener{std::move(onData), std::move(onError)});
    auto refresh = [query = _query, map = _map, listener](DatabaseWorker& worker) {
      std::weak_ptr<Listener> weak = listener;
      worker.submit(
          [query, map](SqliteConnection& connection) {
            return map(connection.query(query.sql, query.params));
          },
          [weak](WorkerOutcome<T> outcome) {
            auto result = std::make_shared<WorkerOutcome<T>>(std::move(outcome));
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
    const quint64 key = _watchers->add(_query.tables, std::move(refresh));
    return StreamSubscription(_watchers, key);
  }

 private:
  std::shared_ptr<TableWatchers> _watchers;
  SqlQuery _query;
  Mapper _map;
};
