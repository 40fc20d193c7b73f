#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "provider/scheduled_task_starter.h"
#include "provider/state_notifier.h"

class ClockTimer;
class ProviderContainer;

// The name of a periodic task, which keys its timer.
QString scheduledTaskName(ScheduledTask task);

// One banner or pop-up of a promotion.
struct ActivityInfo {
  QString id{};
  QString imageUrl{};  // the picture's address
  QString routeStr{};  // where a click leads
  std::optional<QString> description{};
  std::optional<QStringList> activitySkuIds{};

  bool operator==(const ActivityInfo&) const = default;
};

// The banners of the current promotions, which the device screen shows above its tiles.
struct ScheduledTaskState {
  ProviderContainer* container = nullptr;
  std::vector<ActivityInfo> list;

  ScheduledTaskState copyWith(std::vector<ActivityInfo> newList) const {
    return {container, std::move(newList)};
  }
};

// The tag under which the screens register the builder of a promotion's pop-up picture
// (SalesPromotionDialog, built with the ActivityInfo); the pop-up shows under the activity's id.
inline const QString salesPromotionDialogTag = QStringLiteral("SalesPromotionDialog");

// Runs the periodic tasks that every login starts: the promotions are fetched at once and
// then every 1800 s for the rest of the run, their banners kept as state and their pop-ups
// shown at most once a calendar day while the device page is shown.
class ScheduledTaskNotifier : public StateNotifier<ScheduledTaskState> {
 public:
  explicit ScheduledTaskNotifier(ProviderContainer& container);
  ~ScheduledTaskNotifier() override;

  static constexpr std::chrono::seconds period{1800};

  // Starts the tasks in order: each runs once now and then every period. A task that runs
  // already stops the call: it and the tasks after it are not started again.
  void startTask(std::set<ScheduledTask> tasks);
  // Runs one task once.
  QCoro::Task<void> _executeTask(ScheduledTask task);
  // Whether pop-ups are due: the device page is shown and none was shown on an earlier
  // calendar day (or ever).
  bool needToShowActivityDialog() const;

  bool isRunning(ScheduledTask task) const;

 private:
  QCoro::Task<void> refreshActivities();

  ProviderContainer& _container;
  std::map<QString, std::unique_ptr<ClockTimer>> _timers;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

namespace scheduled_task {

// Follows a promotion's route: "BuyCloudPhonePageV3" opens the purchase tab,
// "RenewalPage" the renewal tab (the home frame switched to "purchase" first, the tab shown
// without animation), any other address is opened in the browser, an empty one does nothing.
// Started without waiting; a failure ends in the application log.
void followRoute(ProviderContainer& container, const QString& routeStr);

}  // namespace scheduled_task
