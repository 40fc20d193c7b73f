/*
 * Library threads append calls while a test thread reads or waits, with one mutex guarding the
 * list. add() wakes every waiter, and each wait checks the whole log again, so calls recorded
 * before it began count too.
 */
#include "call_log.h"

#include <algorithm>

namespace vendor_test {

void CallLog::add(Call call) {
  {
    std::lock_guard lock(_mutex);
    _calls.push_back(std::move(call));
  }
  _added.notify_all();
}

void CallLog::clear() {
  std::lock_guard lock(_mutex);
  _calls.clear();
}

std::vector<Call> CallLog::calls() const {
  std::lock_guard lock(_mutex);
  return _calls;
}

std::size_t CallLog::count(const std::string& what) const {
  std::lock_guard lock(_mutex);
  return std::count_if(_calls.begin(), _calls.end(), [&](const Call& c) { return c.what == what; });
}

Call CallLog::waitFor(const std::function<bool(const Call&)>& matches,
                      std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_mutex);
  Call found;
  // The predicate runs with the mutex held, so matches must not call back into this log. The match
  // is copied out because a later clear() may remove it.
  _added.wait_for(lock, timeout, [&] {
    auto it = std::find_if(_calls.begin(), _calls.end(), matches);
    if (it == _calls.end()) return false;
    found = *it;
    return true;
  });
  return found;
}

bool CallLog::waitForCount(const std::string& what, std::size_t n,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_mutex);
  return _added.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(
               _calls.begin(), _calls.end(), [&](const Call& c) { return c.what == what; })) >= n;
  });
}

}  // namespace vendor_test
