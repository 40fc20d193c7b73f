#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Why a screenshot could not be saved, as the user is told.
enum class ScreenshotFailure {
  kDiskFull,     // the disk had no room left for the picture
  kNotWritable,  // the folder (or the file's name) refused it for another lasting reason
};

// The phones whose screenshots could not be saved, by cause, since the user last dismissed the
// notice that lists them (control/screenshot_notice.h). Main thread only; frame threads report
// through ReportScreenshotNotSaved.
class ScreenshotFailures {
 public:
  static ScreenshotFailures& Instance();

  // The phones' names in the order their failures of this cause came; each listed once.
  const std::vector<std::string>& names(ScreenshotFailure cause) const {
    return _names[static_cast<std::size_t>(cause)];
  }
  bool empty() const;
  void Add(const std::string& name, ScreenshotFailure cause);
  void Clear();

  // The listener runs after every change; the id ends the subscription.
  std::uint64_t Subscribe(std::function<void()> listener);
  void Unsubscribe(std::uint64_t id);

 private:
  void Changed();

  std::array<std::vector<std::string>, 2> _names;
  std::map<std::uint64_t, std::function<void()>> _listeners;
  std::uint64_t _nextId = 1;
};

// Adds the phone to ScreenshotFailures on the main thread (framework thread 0). Any thread;
// dropped while thread 0 does not run.
void ReportScreenshotNotSaved(const std::string& name, ScreenshotFailure cause);
