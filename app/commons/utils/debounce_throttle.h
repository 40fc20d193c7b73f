#pragma once

#include <QString>
#include <chrono>
#include <functional>

// Debounce and throttle of user actions by a global text key ("popup-menu-" + id + "-show",
// "navigateToPage" + key, ...), on the process's clock. Calls under one key affect each other;
// different keys never do. GUI thread only. An owner that goes away cancels its keys.
class Debounce {
 public:
  Debounce() = delete;

  // Runs `action` once `duration` has passed without a further call under `key`; a new call
  // replaces the waiting one and waits anew.
  static void debounce(const QString& key, std::chrono::milliseconds duration,
                       std::function<void()> action);
  // Drops the waiting call under `key`, if any.
  static void cancel(const QString& key);
  static bool isPending(const QString& key);
  // Number of keys with a waiting call.
  static int count();
};

class Throttle {
 public:
  Throttle() = delete;

  // Runs `action` at once unless a call under `key` ran less than `duration` ago, in which case
  // this call is dropped. `onAfter` runs when the window of a call that ran ends. Returns
  // whether `action` ran.
  static bool throttle(const QString& key, std::chrono::milliseconds duration,
                       std::function<void()> action, std::function<void()> onAfter = {});
  // Ends the window under `key` at once, without its `onAfter`.
  static void cancel(const QString& key);
  static bool isThrottled(const QString& key);
};
