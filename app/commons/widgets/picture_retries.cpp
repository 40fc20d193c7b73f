#include "commons/widgets/picture_retries.h"

#include <algorithm>
#include <utility>

#include "commons/utils/clock.h"

PictureRetries::PictureRetries(int capacity, QObject* parent)
    : QObject(parent), _capacity(std::max(capacity, 1)) {}

bool PictureRetries::paused(const QString& address) const {
  const auto found = _entries.find(address);
  if (found == _entries.end()) return false;
  return found->second.trial != 0 || Clock::instance().now() < found->second.until;
}

bool PictureRetries::begin(const QString& address, Trial& trial) {
  if (paused(address)) return false;
  const auto found = _entries.find(address);
  if (found == _entries.end()) return true;
  trial.reset();
  found->second.trial = ++_lastTrial;
  _trials.emplace(_lastTrial, address);
  trial = Trial(this, _lastTrial);
  return true;
}

std::chrono::milliseconds PictureRetries::pauseAfter(int failures) {
  std::chrono::milliseconds pause = firstPause;
  for (int i = 1; i < failures && pause < longestPause; ++i) pause *= 2;
  return std::min(pause, longestPause);
}

void PictureRetries::failed(const QString& address, std::chrono::milliseconds begunAt) {
  Entry& entry = _entries[address];
  if (entry.failures > 0 && begunAt <= entry.failedAt) return;
  const std::chrono::milliseconds now = Clock::instance().now();
  entry.failedAt = now;
  entry.until = now + pauseAfter(++entry.failures);
  // Told, the trial is over: the next one comes once the pause is.
  entry.trial = 0;
  trim(address);
  announce(address);
}

void PictureRetries::succeeded(const QString& address) {
  if (_entries.erase(address) > 0) announce(address);
}

int PictureRetries::failures(const QString& address) const {
  const auto found = _entries.find(address);
  return found == _entries.end() ? 0 : found->second.failures;
}

std::chrono::milliseconds PictureRetries::pauseLeft(const QString& address) const {
  const auto found = _entries.find(address);
  if (found == _entries.end()) return std::chrono::milliseconds(0);
  return std::max(found->second.until - Clock::instance().now(), std::chrono::milliseconds(0));
}

void PictureRetries::end(quint64 id) {
  const auto trial = _trials.find(id);
  if (trial == _trials.end()) return;
  const QString address = std::move(trial->second);
  _trials.erase(trial);
  const auto found = _entries.find(address);
  // Told already (a success forgot the address, a failure ended the trial) or not: another fetch
  // may try now, unless the address is paused.
  if (found == _entries.end() || found->second.trial != id) return;
  found->second.trial = 0;
  if (!paused(address)) announce(address);
}

void PictureRetries::announce(const QString& address) {
  QMetaObject::invokeMethod(
      this, [this, address] { emit changed(address); }, Qt::QueuedConnection);
}

void PictureRetries::trim(const QString& kept) {
  while (std::ssize(_entries) > _capacity) {
    auto first = _entries.end();
    for (auto at = _entries.begin(); at != _entries.end(); ++at) {
      if (at->first == kept || at->second.trial != 0) continue;
      if (first == _entries.end() || at->second.until < first->second.until) first = at;
    }
    if (first == _entries.end()) return;
    _entries.erase(first);
  }
}

PictureRetries& PictureRetries::shared() {
  // Lives with the process: the trials of pictures still fetching at its end go back to it.
  static auto* const retries = new PictureRetries();
  return *retries;
}
