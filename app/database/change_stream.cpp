/*
 * Holds the parts of the change streams that do not depend on the value type: the move-only handle
 * that ends a listener, and the routing of errors. A key of 0 marks a handle with nothing to end,
 * so a repeated cancel or the destructor of a moved-from handle does nothing.
 */
#include "database/change_stream.h"

#include "commons/detached_task.h"
#include "commons/log/brix_logs.h"

StreamSubscription::StreamSubscription(std::weak_ptr<TableWatchers> watchers, quint64 key)
    : _watchers(std::move(watchers)), _key(key) {}

StreamSubscription::~StreamSubscription() { cancel(); }

StreamSubscription::StreamSubscription(StreamSubscription&& other) noexcept
    : _watchers(std::move(other._watchers)), _key(std::exchange(other._key, 0)) {}

StreamSubscription& StreamSubscription::operator=(StreamSubscription&& other) noexcept {
  if (this != &other) {
    // Ends the listener held so far; once its key is overwritten, this handle could no longer
    // remove it.
    cancel();
    _watchers = std::move(other._watchers);
    _key = std::exchange(other._key, 0);
  }
  return *this;
}

void StreamSubscription::cancel() {
  if (_key == 0) return;
  if (const auto watchers = _watchers.lock()) watchers->remove(_key);
  _watchers.reset();
  _key = 0;
}

void reportStreamError(const std::exception_ptr& error, const StreamErrorHandler& onError) {
  try {
    // Rethrowing gives access to the message; an exception not derived from std::exception passes
    // on to the caller.
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    if (onError) {
      onError(failure);
    } else {
      BrixLogs::error(QStringLiteral("Device database query failed"),
                      QString::fromStdString(failure.what()));
    }
  }
}

void runListener(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}
