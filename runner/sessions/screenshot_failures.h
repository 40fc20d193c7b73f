#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The phones whose screenshots could not be saved because the disk had no room left, since the
// user last dismissed the notice that lists them (control/screenshot_notice.h). Main thread
// only; frame threads report through ReportScreenshotNotSaved.
class ScreenshotFailures {
 public:
  static ScreenshotFailures& Instance();

  // The phones' names in the order their failures came; each listed once.
  const std::vector<std::string>& names() const { return _names; }
  void Add(const std::string& name);
  void Clear();

  // The listener runs after every change; the id ends the subscription.
  std::uint64_t Subscribe(std::function<void()> listener);
  void Unsubscribe(std::uint64_t id);

 private:
  void Changed();

  std::vector<std::string> _names;
  std::map<std::uint64_t, std::function<void()>> _listeners;
  std::uint64_t _nextId = 1;
};

// Adds the phone to ScreenshotFailures on the main thread (framework thread 0). Any thread;
// dropped while thread 0 does not run.
void ReportScreenshotNotSaved(const std::string& name);
