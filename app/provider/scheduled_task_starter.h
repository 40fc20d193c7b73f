#pragma once

#include <set>

// The recurring background tasks of the purchase and promotion screens.
enum class ScheduledTask {
  activity,  // the promotion activities: fetches the activity list
};

// What the purchase subsystem offers for starting them (`ScheduledTaskNotifier::startTask`);
// provided through the ProviderContainer (`overrideWith<ScheduledTaskStarter>`).
class ScheduledTaskStarter {
 public:
  virtual ~ScheduledTaskStarter() = default;

  // Starts each task that is not already running: once at once, then every 1800 seconds.
  virtual void startTask(std::set<ScheduledTask> tasks) = 0;
};
