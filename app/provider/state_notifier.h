#pragma once

#include <QCoreApplication>
#include <QThread>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "commons/utils/subscription.h"

// Holds one immutable state value and tells its listeners, synchronously and on the UI
// thread, each time the state is replaced. Screens subscribe and redraw; they never change
// the state themselves.
template <class State>
class StateNotifier {
 public:
  using Listener = std::function<void(const State&)>;

  explicit StateNotifier(State initial) : _state(std::move(initial)) {}
  virtual ~StateNotifier() = default;
  StateNotifier(const StateNotifier&) = delete;
  StateNotifier& operator=(const StateNotifier&) = delete;

  const State& state() const { return _state; }

  // Calls `listener` with every new state until the subscription ends; with
  // `fireImmediately` also once now with the present state.
  [[nodiscard]] Subscription listen(Listener listener, bool fireImmediately = false) {
    const std::uint64_t id = _listeners->nextId++;
    auto shared = std::make_shared<Listener>(std::move(listener));
    _listeners->entries.emplace_back(id, shared);
    std::weak_ptr<Listeners> weak = _listeners;
    Subscription subscription([weak, id] {
      if (auto listeners = weak.lock()) listeners->remove(id);
    });
    if (fireImmediately) (*shared)(_state);
    return subscription;
  }

  std::size_t listenerCount() const { return _listeners->entries.size(); }

 protected:
  // Replaces the state and tells every listener subscribed at this moment. A listener that
  // unsubscribes another during the round stops it being called. When listeners throw, all
  // are still called and the first error is rethrown afterwards.
  void setState(State newState) {
    Q_ASSERT_X(!QCoreApplication::instance() ||
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "StateNotifier::setState", "state changes belong to the UI thread");
    _state = std::move(newState);
    const State published = _state;
    // Held for the round, so a listener that ends the notifier does not pull it away.
    const std::shared_ptr<Listeners> listeners = _listeners;
    const auto round = listeners->entries;
    std::exception_ptr firstError;
    for (const auto& [id, listener] : round) {
      if (!listeners->contains(id)) continue;
      try {
        (*listener)(published);
      } catch (...) {
        if (!firstError) firstError = std::current_exception();
      }
    }
    if (firstError) std::rethrow_exception(firstError);
  }

 private:
  struct Listeners {
    std::uint64_t nextId = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> entries;

    bool contains(std::uint64_t id) const {
      for (const auto& entry : entries) {
        if (entry.first == id) return true;
      }
      return false;
    }
    void remove(std::uint64_t id) {
      std::erase_if(entries, [id](const auto& entry) { return entry.first == id; });
    }
  };

  State _state;
  std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
};
