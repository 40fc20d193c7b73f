#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "database/device.h"

// A device list with its phones split by group id, each group's phones in the list's order (the
// order a query of that group alone gives). Made where the list is made, on the database
// worker, so that the groups page takes it whole without copying rows on the UI thread.
struct DevicesByGroup {
  std::vector<Device> all;
  QHash<QString, std::shared_ptr<const std::vector<Device>>> byGroup;

  static DevicesByGroup split(std::vector<Device> all);
};
