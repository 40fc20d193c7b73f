#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vendor_test {

using Clock = std::chrono::steady_clock;

// One callback a vendor library made, as a test records it. Calls are told apart by their order
// in the log, never by when they came.
struct Call {
  std::string what;  // "frame", "clipboard", "event", "rotation", ...
  std::vector<long long> numbers;
  std::string text;
};

// Calls recorded from the libraries' threads, with waiting for a condition on them.
class CallLog {
 public:
  void add(Call call);
  void clear();
  std::vector<Call> calls() const;
  std::size_t count(const std::string& what) const;
  // Waits until some recorded call matches; returns it (what is empty on timeout).
  Call waitFor(const std::function<bool(const Call&)>& matches,
               std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until at least n calls of a kind were recorded.
  bool waitForCount(const std::string& what, std::size_t n,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _added;
  std::vector<Call> _calls;
};

}  // namespace vendor_test
