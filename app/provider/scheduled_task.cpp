/*
 * Fetches the promotion activities at once and then periodically, turning them into banners kept
 * as state and pop-ups handed to the overlay. Each refresh reads the activity list, then the
 * details of each activity that has a code, and publishes the banners together at the end. A
 * shared alive flag lets a refresh notice after a request that its notifier has gone. The same
 * code also follows a promotion's route to a purchase tab or an outside address.
 */
#include "provider/scheduled_task.h"

#include <QUrl>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/network/request/utils/device_module.h"
#include "commons/utils/clock_timer.h"
#include "commons/utils/overlay_actions.h"
#include "commons/utils/wall_clock.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_purchase.h"
#include "provider/provider_container.h"
#include "provider/purchase_services.h"

namespace {

// A value of an activity map used as text: a text as it is, anything else as its JSON.
QString textOf(const Json& value) {
  // Taken directly because dump() would put quotation marks around a text; a number 12 still
  // becomes "12" through dump().
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// The entry `key` of a map when it is present (not empty by methods::isEmpty), as text.
std::optional<QString> present(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || methods::isEmpty(*it)) return std::nullopt;
  return textOf(*it);
}

}  // namespace

QString scheduledTaskName(ScheduledTask task) {
  switch (task) {
    case ScheduledTask::activity:
      return QStringLiteral("activity");
  }
  return QString();
}

ScheduledTaskNotifier::ScheduledTaskNotifier(ProviderContainer& container)
    : StateNotifier(ScheduledTaskState{&container, {}}), _container(container) {}

// A refresh still waiting for an answer holds its own copy of this flag and stops on reading
// false, before it touches a member.
ScheduledTaskNotifier::~ScheduledTaskNotifier() { *_alive = false; }

bool ScheduledTaskNotifier::isRunning(ScheduledTask task) const {
  return _timers.contains(scheduledTaskName(task));
}

void ScheduledTaskNotifier::startTask(std::set<ScheduledTask> tasks) {
  for (const ScheduledTask task : tasks) {
    const QString name = scheduledTaskName(task);
    // The map entry is what marks a task as running, and it stays until the notifier goes, so a
    // later call does not add a second timer.
    if (_timers.contains(name)) return;
    startDetached(_executeTask(task));
    auto timer = std::make_unique<ClockTimer>();
    timer->start(
        period, [this, task] { startDetached(_executeTask(task)); }, true);
    _timers.emplace(name, std::move(timer));
  }
}

QCoro::Task<void> ScheduledTaskNotifier::_executeTask(ScheduledTask task) {
  if (task == ScheduledTask::activity) {
    auto refresh = refreshActivities();
    co_await std::move(refresh);
  }
}

QCoro::Task<void> ScheduledTaskNotifier::refreshActivities() {
  const std::shared_ptr<bool> alive = _alive;
  auto listRequest = device_module::getActivityList();
  const ApiResponse<BaseResponse> list = co_await std::move(listRequest);
  // A failed request leaves the earlier banners in place, while a successful answer without an
  // array goes on and publishes an empty list.
  if (!*alive || !list.data || !list.data->isSuccess()) co_return;

  std::vector<ActivityInfo> banners;
  std::vector<ActivityInfo> popUps;
  if (list.data->data.is_array()) {
    for (const Json& activity : list.data->data) {
      if (!activity.is_object()) continue;
      QString routeStr = present(activity, "activityUrl").value_or(QString());
      std::optional<QString> description;
      std::optional<QStringList> skuIds;
      if (const std::optional<QString> code = present(activity, "activityCode")) {
        auto infoRequest = device_module::getActivityInfo(*code);
        const ApiResponse<BaseResponse> info = co_await std::move(infoRequest);
        if (!*alive) co_return;
        // An activity whose details cannot be had is dropped whole, with neither banner nor
        // pop-up.
        if (!info.data || !info.data->isSuccess() || methods::isEmpty(info.data->data)) continue;
        const Json& details = info.data->data;
        const Json first = details.is_array() ? details.front() : Json();
        if (first.is_object()) {
          // The details replace the list's activityUrl even when they have no jumpUrl; the route
          // is then empty.
          routeStr = present(first, "jumpUrl").value_or(QString());
          description = present(first, "mark").value_or(QString());
          const std::optional<QString> ids = present(first, "activitySkuIds");
          // "12,15" becomes the two ids "12" and "15". Missing ids give an empty list here,
          // whereas an activity without a code keeps no list at all.
          skuIds = ids ? ids->split(',') : QStringList();
        }
      }
      const QString id = present(activity, "id").value_or(QString());
      if (const std::optional<QString> banner = present(activity, "bannerPcImgUrl")) {
        banners.push_back({id, *banner, routeStr, description, skuIds});
      }
      // Asked again for each activity, as the active page may change during the requests. The time
      // is saved only after the loop, so several pop-ups of one refresh can all be due.
      if (needToShowActivityDialog()) {
        if (const std::optional<QString> popUp = present(activity, "popUpUrl")) {
          popUps.push_back({id, *popUp, routeStr, description, skuIds});
        }
      }
    }
  }
  if (!popUps.empty()) {
    ProviderContainer* container = &_container;
    for (const ActivityInfo& activity : popUps) {
      overlay_actions::show(
          [container, activity] {
            return container->read<DeviceDialogBuilders>().build(salesPromotionDialogTag, activity);
          },
          activity.id);
    }
    // Saved only when something was handed to the overlay, so a refresh without pop-ups does not
    // use up the day.
    Global::setPersistentData(QStringLiteral("previousActivityPopupTime"), wall_clock::now());
  }
  setState(state().copyWith(std::move(banners)));
}

bool ScheduledTaskNotifier::needToShowActivityDialog() const {
  if (_container.read<PurchaseServices>().activeHomePage() != 0) return false;
  const SettingValue stored =
      Global::getPersistentData(QStringLiteral("previousActivityPopupTime"));
  const QDateTime* previous = stored.get<QDateTime>();
  if (previous == nullptr || !previous->isValid()) return true;
  const QDate shownOn = previous->toLocalTime().date();
  const QDate today = wall_clock::now().toLocalTime().date();
  // Local dates are compared, not elapsed hours: shown at 23:50 and checked at 00:10 gives 1 and
  // is due, while 00:10 to 23:50 on one day gives 0.
  return shownOn.daysTo(today) >= 1;
}

namespace scheduled_task {

namespace {

// The tab is taken by value because the coroutine runs detached and may outlive the caller's text.
// The home switch is awaited first, so the tab is chosen after it.
QCoro::Task<void> openPurchaseTab(ProviderContainer* container, QString tab) {
  auto home = container->read<PurchaseServices>().switchHomePage(QStringLiteral("purchase"));
  co_await std::move(home);
  auto page = container->read<DevicePurchaseNotifier>().switchActivePage(tab, false);
  co_await std::move(page);
}

}  // namespace

void followRoute(ProviderContainer& container, const QString& routeStr) {
  if (routeStr == QStringLiteral("BuyCloudPhonePageV3")) {
    startDetached(openPurchaseTab(&container, QStringLiteral("purchase")));
  } else if (routeStr == QStringLiteral("RenewalPage")) {
    startDetached(openPurchaseTab(&container, QStringLiteral("renew")));
  } else if (!routeStr.isEmpty() && QUrl(routeStr, QUrl::StrictMode).isValid()) {
    startDetached(methods::launchOuterUrl(routeStr));
  }
}

}  // namespace scheduled_task
