#pragma once

#include <QFuture>
#include <optional>

// The result of a finished future, or none when its work ended with an error. A worker's
// exception is kept in its future, and QFuture::result() throws it again on the thread that asks,
// which on the UI thread means from a slot, into the event loop: taken through here, it ends as a
// failure where the result is taken.
template <typename T>
std::optional<T> resultOrNone(const QFuture<T>& future) noexcept {
  try {
    if (future.resultCount() == 0) return std::nullopt;
    return future.result();
  } catch (...) {
    return std::nullopt;
  }
}
