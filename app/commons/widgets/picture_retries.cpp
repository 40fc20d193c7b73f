#include "commons/widgets/picture_retries.h"

#include <algorithm>
#include <utility>

#include "commons/utils/clock.h"

PictureRetries::PictureRetries(int capacity, int bound, QObject* parent)
    : QObject(parent), _capacity(std::max(capacity, 1)), _bound(std::max(bound, _capacity)) {}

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
  // Tried, the address is not quiet: it stays until its trial has ended.
  _byEnd.erase({found->second.until, address});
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
  const auto [at, added] = _entries.try_emplace(address);
  Entry& entry = at->second;
  if (entry.failures > 0 && begunAt <= entry.failedAt) return;
  if (!added && entry.trial == 0) _byEnd.erase({entry.until, address});
  const std::chrono::milliseconds now = Clock::instance().now();
  entry.failedAt = now;
  entry.until = now + pauseAfter(++entry.failures);
  // Told, the trial is over: the next one comes once the pause is.
  entry.trial = 0;
  _byEnd.emplace(entry.until, address);
  trim(address);
  announce(address);
}

void PictureRetries::succeeded(const QString& address) {
  const auto found = _entries.find(address);
  if (found == _entries.end()) return;
  if (found->second.trial == 0) _byEnd.erase({found->second.until, address});
  _entries.erase(found);
  announce(address);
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
  _byEnd.emplace(found->second.until, address);
  if (!paused(address)) announce(address);
}

void PictureRetries::announce(const QString& address) {
  QMetaObject::invokeMethod(
      this, [this, address] { emit changed(address); }, Qt::QueuedConnection);
}

void PictureRetries::trim(const QString& kept) {
  auto at = _byEnd.begin();
  // Quiet addresses first: their pause ended long ago and no fetch has tried them since. One
  // whose pause has just ended is kept: its picture in sight is about to try it.
  const std::chrono::milliseconds now = Clock::instance().now();
  while (std::ssize(_entries) > _capacity && at != _byEnd.end() && at->first + quiet <= now) {
    forget(at, kept);
  }
  // Then, only against a flood of addresses, the pauses that end first.
  while (std::ssize(_entries) > _bound && at != _byEnd.end()) forget(at, kept);
}

void PictureRetries::forget(ByEnd::iterator& at, const QString& kept) {
  if (at->second == kept) {
    ++at;
    return;
  }
  _entries.erase(at->second);
  at = _byEnd.erase(at);
}

PictureRetries& PictureRetries::shared() {
  // Lives with the process: the trials of pictures still fetching at its end go back to it.
  static auto* const retries = new PictureRetries();
  return *retries;
}
