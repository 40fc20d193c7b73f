#pragma once

// Test doubles of what the application core drives around it: the main window, the tray icon,
// and the neighbouring subsystems' services (purchase sub-pages, device sync, scheduled tasks);
// and what the overlays show.
#include <QCoro/QCoroTask>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "provider/device_data_sync.h"
#include "provider/device_purchase_pages.h"
#include "provider/neighbour_defaults.h"
#include "provider/provider_container.h"
#include "provider/scheduled_task_starter.h"
#include "screen/device/device_cloud_link.h"
#include "screen/device/device_purchase_link.h"
#include "shell/app_window.h"
#include "shell/system_tray.h"

namespace shell_test {

// Records what the screens asked of the main window.
class RecordingWindow : public AppWindow {
 public:
  explicit RecordingWindow(QStringList& calls) : _calls(calls) {}
  void show() override { _calls << "show"; }
  void hide() override { _calls << "hide"; }
  void close() override { _calls << "close"; }
  void minimize() override { _calls << "minimize"; }
  void maximize() override { _calls << "maximize"; }
  void restore() override { _calls << "restore"; }
  bool isMaximized() const override { return maximized; }
  void startDragging() override { _calls << "startDragging"; }

  bool maximized = false;

 private:
  QStringList& _calls;
};

// A tray that keeps what it was given; a test plays the desktop's part.
class FakeTray : public SystemTray {
 public:
  struct Seen {
    bool created = false;
    bool iconLoaded = false;
    QStringList labels;  // "" for a separator
    QString toolTip;
    int popUps = 0;
    bool destroyed = false;
  };

  explicit FakeTray(std::shared_ptr<Seen> seen) : _seen(std::move(seen)) {}

  void create(const QIcon& icon) override {
    _seen->created = true;
    _seen->iconLoaded = !icon.isNull() && !icon.availableSizes().isEmpty();
  }
  void setContextMenu(std::vector<MenuEntry> entries) override {
    _entries = std::move(entries);
    _seen->labels.clear();
    for (const auto& entry : _entries) _seen->labels << entry.label;
  }
  void setToolTip(const QString& toolTip) override { _seen->toolTip = toolTip; }
  void setEventHandler(std::function<void(Event)> handler) override {
    _handler = std::move(handler);
  }
  void popUpContextMenu() override { ++_seen->popUps; }
  void destroy() override { _seen->destroyed = true; }

  // The user picks a menu entry, or the desktop reports an event.
  void choose(const QString& label) {
    for (const auto& entry : _entries) {
      if (entry.label == label && entry.action) entry.action();
    }
  }
  void report(Event event) {
    if (_handler) _handler(event);
  }

 private:
  std::shared_ptr<Seen> _seen;
  std::vector<MenuEntry> _entries;
  std::function<void(Event)> _handler;
};

// The neighbours' services, each call written to one shared list.
class RecordingPurchasePages : public DevicePurchasePages {
 public:
  explicit RecordingPurchasePages(QStringList& calls) : _calls(calls) {}
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page, bool animate) override {
    _calls << QStringLiteral("purchase page%1").arg(page ? " given" : "");
    co_return;
  }

 private:
  QStringList& _calls;
};

class RecordingScheduledTasks : public ScheduledTaskStarter {
 public:
  explicit RecordingScheduledTasks(QStringList& calls) : _calls(calls) {}
  void startTask(std::set<ScheduledTask> tasks) override {
    for (ScheduledTask task : tasks) {
      if (task == ScheduledTask::activity) _calls << "startTask activity";
    }
  }

 private:
  QStringList& _calls;
};

// Records the sync around the application's own one.
class RecordingDeviceSync : public DeviceDataSync {
 public:
  RecordingDeviceSync(QStringList& calls, ProviderContainer& container)
      : _calls(calls), _inner(makeAppDeviceDataSync(container)) {}
  QCoro::Task<void> syncDevicesData(std::optional<QString> groupId, bool withDetail,
                                    std::optional<int> withScheduledTaskStatus) override {
    _calls << QStringLiteral("syncDevicesData withDetail=%1").arg(withDetail ? "true" : "false");
    auto work = _inner->syncDevicesData(std::move(groupId), withDetail, withScheduledTaskStatus);
    co_await std::move(work);
    _calls << "syncDevicesData done";
  }

 private:
  QStringList& _calls;
  std::unique_ptr<DeviceDataSync> _inner;
};

// The message of the toast or the notice on screen now ("" when none).
inline QString shownToast() {
  auto* shown = qobject_cast<VarnoToastWidget*>(OverlayHost::instance().toastContent());
  return shown ? shown->message() : QString();
}
inline QString shownNotice() {
  auto* shown = qobject_cast<VarnoNotifyWidget*>(OverlayHost::instance().noticeContent());
  return shown ? shown->message() : QString();
}

// A container as the application root makes it, with the neighbours replaced by recorders.
inline void installRecordingNeighbours(ProviderContainer& container, QStringList& calls) {
  installNeighbourDefaults(container);
  installDeviceCloudServices(container);
  installDevicePurchaseTree(container);
  container.overrideWith<DevicePurchasePages>(
      [&calls](ProviderContainer&) { return std::make_unique<RecordingPurchasePages>(calls); });
  container.overrideWith<ScheduledTaskStarter>(
      [&calls](ProviderContainer&) { return std::make_unique<RecordingScheduledTasks>(calls); });
  container.overrideWith<DeviceDataSync>(
      [&calls](ProviderContainer& c) { return std::make_unique<RecordingDeviceSync>(calls, c); });
}

}  // namespace shell_test
