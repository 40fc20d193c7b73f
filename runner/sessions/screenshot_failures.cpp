/*
 * Keeps one list of phone names per failure cause and tells subscribers when the lists change.
 * ReportScreenshotNotSaved moves a failure to the UI thread, where Add stores it and Changed runs
 * the listeners. There is no lock, so the lists and listeners depend on staying on that one
 * thread.
 */
#include "sessions/screenshot_failures.h"

#include <algorithm>

#include "ui_framework/thread_manager.h"

ScreenshotFailures& ScreenshotFailures::Instance() {
  static ScreenshotFailures failures;
  return failures;
}

bool ScreenshotFailures::empty() const {
  return std::all_of(_names.begin(), _names.end(), [](const auto& names) { return names.empty(); });
}

void ScreenshotFailures::Add(const std::string& name, ScreenshotFailure cause) {
  // The cause's numeric value is the index, so a further enumerator needs a larger _names array.
  std::vector<std::string>& names = _names[static_cast<std::size_t>(cause)];
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  names.push_back(name);
  Changed();
}

void ScreenshotFailures::Clear() {
  if (empty()) return;
  for (auto& names : _names) names.clear();
  Changed();
}

std::uint64_t ScreenshotFailures::Subscribe(std::function<void()> listener) {
  const std::uint64_t id = _nextId++;
  _listeners.emplace(id, std::move(listener));
  return id;
}

void ScreenshotFailures::Unsubscribe(std::uint64_t id) { _listeners.erase(id); }

void ScreenshotFailures::Changed() {
  // A copy: a listener may subscribe or unsubscribe.
  const auto listeners = _listeners;
  for (const auto& [id, listener] : listeners) listener();
}

void ReportScreenshotNotSaved(const std::string& name, ScreenshotFailure cause) {
  // The name is captured by value because the task may run after the caller's string is gone.
  ui_framework::ThreadManager::PostTask(
      ui_framework::kThreadUI, [name, cause] { ScreenshotFailures::Instance().Add(name, cause); });
}
