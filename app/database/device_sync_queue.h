#pragma once

#include <QCoroTask>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "commons/utils/completion.h"

// One refresh of the device tables from the server, as the sync runs it.
struct DeviceSyncRequest {
  std::optional<QString> groupId{};  // one group, or none for every group
  bool withDetail = false;           // the devices too, not only the groups
  std::optional<qint64> withScheduledTaskStatus{};

  bool operator==(const DeviceSyncRequest&) const = default;
};

// Runs the syncs one at a time, so that their requests and writes never interleave: a sync
// asked for while another runs waits for its turn, and one asked for with the same request as
// a sync that is still waiting joins that one (same outcome, same error) instead of queueing a
// copy. Lives on the GUI thread. A sync still running when the queue goes (the database closed
// under it) finishes on the queue's shared state, never on the freed queue.
class DeviceSyncQueue {
 public:
  using Sync = std::function<QCoro::Task<void>(DeviceSyncRequest)>;

  explicit DeviceSyncQueue(Sync sync) : _state(std::make_shared<State>()) {
    _state->sync = std::move(sync);
  }
  DeviceSyncQueue(const DeviceSyncQueue&) = delete;
  DeviceSyncQueue& operator=(const DeviceSyncQueue&) = delete;

  // Completes when the request's sync (its own or the one it joined) has run; passes its error.
  QCoro::Task<void> run(DeviceSyncRequest request);

  bool isRunning() const { return _state->running; }
  int waiting() const { return static_cast<int>(_state->waiting.size()); }

 private:
  struct Turn {
    DeviceSyncRequest request;
    Completion<> start;
    Completion<std::exception_ptr> done;
  };

  struct State {
    Sync sync;
    bool running = false;
    std::deque<std::shared_ptr<Turn>> waiting;
  };

  // Hands the turn to the next waiting sync, or marks the queue idle.
  static void next(State& state);

  std::shared_ptr<State> _state;
};
