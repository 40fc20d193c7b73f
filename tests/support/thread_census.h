#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

// The threads of this process that were started after a moment, told apart by their kernel ids,
// so that a test can show that the code under test leaves no thread of its own behind.
//
// A sanitiser's runtime may start a helper thread of its own together with the process's first
// thread (ThreadSanitizer does). The census therefore starts and joins one thread before it
// takes its baseline: whatever such a runtime starts is running by then and is part of the
// baseline, never counted as the program's.
class ThreadCensus {
 public:
  ThreadCensus() {
    std::atomic<pid_t> probe{0};
    std::thread([&probe] { probe = gettid(); }).join();
    // A joined thread may still be listed for a moment while the kernel releases it.
    const std::string gone = std::to_string(probe.load());
    while (running().count(gone) != 0) std::this_thread::yield();
    _baseline = running();
  }

  // The threads running now that were not running at the baseline.
  std::size_t added() const {
    std::size_t count = 0;
    for (const std::string& id : running()) count += _baseline.count(id) == 0;
    return count;
  }

 private:
  static std::set<std::string> running() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      ids.insert(task.path().filename().string());
    }
    return ids;
  }

  std::set<std::string> _baseline;
};
