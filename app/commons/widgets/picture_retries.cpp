#include "commons/widgets/picture_retries.h"

#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "commons/utils/clock.h"
#include "commons/widgets/picture_fetch_slots.h"

PictureRetries::PictureRetries(int capacity, int bound, QObject* parent) : QObject(parent) {
  setLimits(capacity, bound);
}

void PictureRetries::setLimits(int capacity, int bound) {
  _capacity = std::max(capacity, 1);
  _bound = std::max(bound, _capacity);
}

const PictureRetries::OriginPause* PictureRetries::originPause(const QString& address) const {
  // Kept only past the bound: the address is not parsed otherwise.
  if (_origins.empty()) return nullptr;
  const auto found = _origins.find(PictureFetchSlots::originOf(QUrl(address)));
  return found == _origins.end() ? nullptr : &found->second;
}

bool PictureRetries::paused(const QString& address) const {
  const std::chrono::milliseconds now = Clock::instance().now();
  const auto found = _entries.find(address);
  if (found != _entries.end() && (found->second.trial != 0 || now < found->second.until)) {
    return true;
  }
  const OriginPause* origin = originPause(address);
  return origin != nullptr && now < origin->until;
}

bool PictureRetries::begin(const QString& address, Trial& trial) {
  if (paused(address)) return false;
  auto found = _entries.find(address);
  if (found == _entries.end()) {
    const OriginPause* origin = originPause(address);
    if (origin == nullptr) return true;
    // An address of an origin that went past the bound, its own pause perhaps gone with it: it
    // is tried once for all its pictures, and its failures go on from its origin's.
    found = _entries
                .emplace(address, Entry{.failures = origin->failures,
                                        .failedAt = origin->failedAt,
                                        .until = origin->until,
                                        .trial = 0})
                .first;
    trim(address);
  } else {
    // Tried, the address is not quiet: it stays until its trial has ended.
    _byEnd.erase({found->second.until, address});
  }
  trial.reset();
  found->second.trial = ++_lastId;
  _trials.emplace(_lastId, address);
  trial = Trial(this, _lastId);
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
  ++entry.failures;
  if (!_origins.empty()) {
    if (const auto origin = _origins.find(PictureFetchSlots::originOf(QUrl(address)));
        origin != _origins.end()) {
      // Past the bound, its origin fails with it: counted as an address counts its failures,
      // once for the fetches of one trouble, its pause lasting from its latest failure.
      OriginPause held = origin->second;
      if (begunAt > held.failedAt) ++held.failures;
      held.failedAt = now;
      held.until = std::max(held.until, now + pauseAfter(held.failures));
      repause(origin, held);
      entry.failures = std::max(entry.failures, held.failures);
    }
  }
  entry.until = now + pauseAfter(entry.failures);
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

PictureRetries::Watch PictureRetries::watch(const QString& address, Changed changed) {
  const quint64 id = ++_lastId;
  _watches.emplace(id, _watching.emplace(address, std::pair(id, std::move(changed))));
  return Watch(this, id);
}

int PictureRetries::watchers(const QString& address) const { return int(_watching.count(address)); }

int PictureRetries::failures(const QString& address) const {
  const auto found = _entries.find(address);
  return found == _entries.end() ? 0 : found->second.failures;
}

std::chrono::milliseconds PictureRetries::pauseLeft(const QString& address) const {
  std::chrono::milliseconds until{0};
  if (const auto found = _entries.find(address); found != _entries.end()) {
    until = found->second.until;
  }
  if (const OriginPause* origin = originPause(address)) until = std::max(until, origin->until);
  return std::max(until - Clock::instance().now(), std::chrono::milliseconds(0));
}

void PictureRetries::end(quint64 id) {
  if (const auto watch = _watches.find(id); watch != _watches.end()) {
    _watching.erase(watch->second);
    _watches.erase(watch);
    return;
  }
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
      this, [this, address] { tell(address); }, Qt::QueuedConnection);
}

void PictureRetries::tell(const QString& address) {
  // A watcher may end its own watch or another's, or begin one (a picture given another address,
  // or gone): each watch held when the news came runs unless it has ended by its turn.
  std::vector<quint64> ids;
  const auto [first, last] = _watching.equal_range(address);
  for (auto at = first; at != last; ++at) ids.push_back(at->second.first);
  for (const quint64 id : ids) {
    const auto watch = _watches.find(id);
    if (watch == _watches.end()) continue;
    // The watch may end while it runs.
    const Changed changed = watch->second->second.second;
    changed();
  }
}

void PictureRetries::trim(const QString& kept) {
  auto at = _byEnd.begin();
  // Quiet addresses first: their pause ended long ago and no fetch has tried them since. One
  // whose pause has just ended is kept: its picture in sight is about to try it.
  const std::chrono::milliseconds now = Clock::instance().now();
  while (std::ssize(_entries) > _capacity && at != _byEnd.end() && at->first + quiet <= now) {
    forget(at, kept, false);
  }
  // Then, only against a flood of addresses, the pauses that end first, kept by their origins.
  while (std::ssize(_entries) > _bound && at != _byEnd.end()) forget(at, kept, true);
  // The origins' pauses go once quiet, and against a flood of origins the ones that end first.
  while (!_originsByEnd.empty() &&
         (_originsByEnd.begin()->first + quiet <= now || std::ssize(_origins) > _bound)) {
    _origins.erase(_originsByEnd.begin()->second);
    _originsByEnd.erase(_originsByEnd.begin());
  }
}

void PictureRetries::forget(ByEnd::iterator& at, const QString& kept, bool toOrigin) {
  const QString& address = at->second;
  if (address == kept) {
    ++at;
    return;
  }
  const auto found = _entries.find(address);
  if (toOrigin) {
    const Entry& entry = found->second;
    const auto origin = _origins.try_emplace(PictureFetchSlots::originOf(QUrl(address))).first;
    const OriginPause& held = origin->second;
    repause(origin, OriginPause{.failures = std::max(held.failures, entry.failures),
                                .failedAt = std::max(held.failedAt, entry.failedAt),
                                .until = std::max(held.until, entry.until)});
  }
  _entries.erase(found);
  at = _byEnd.erase(at);
}

void PictureRetries::repause(Origins::iterator origin, const OriginPause& pause) {
  // A pause just made has no place in the order yet: the erase finds nothing.
  _originsByEnd.erase({origin->second.until, origin->first});
  origin->second = pause;
  _originsByEnd.emplace(pause.until, origin->first);
}

PictureRetries& PictureRetries::shared() {
  // Lives with the process: the trials of pictures still fetching at its end go back to it.
  static auto* const retries = new PictureRetries();
  return *retries;
}
