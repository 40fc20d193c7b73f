#include "sessions/screenshot_failures.h"

#include <algorithm>

#include "ui_framework/thread_manager.h"

ScreenshotFailures& ScreenshotFailures::Instance() {
  static ScreenshotFailures failures;
  return failures;
}

void ScreenshotFailures::Add(const std::string& name) {
  if (std::find(_names.begin(), _names.end(), name) != _names.end()) return;
  _names.push_back(name);
  Changed();
}

void ScreenshotFailures::Clear() {
  if (_names.empty()) return;
  _names.clear();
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

void ReportScreenshotNotSaved(const std::string& name) {
  ui_framework::ThreadManager::PostTask(ui_framework::kThreadUI,
                                        [name] { ScreenshotFailures::Instance().Add(name); });
}
