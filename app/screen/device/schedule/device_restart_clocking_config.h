#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "screen/device/schedule/restart_settings.h"

class ProviderContainer;

// The values of the configuration tab, kept for the whole run so that they outlive one showing
// of the tab.
namespace restart_config {
RestartSettings& values();
// Back to 0 hours, 3 minutes, 0 seconds and 0 loops (the page's close icon).
void reset();
}  // namespace restart_config

// The tab that gives the phones ticked in the dialog tree a new scheduled restart: the interval
// and loop fields with the notes on the left, the tree on the right, "确认设置" below.
class DeviceRestartClockingConfig : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceRestartClockingConfig(ProviderContainer& container, QWidget* parent = nullptr);

  // Checks the values and the selection, then sends the task.
  QCoro::Task<void> _restartConfigDevice();

  static const QString notes;

 private:
  ProviderContainer& _container;
};
