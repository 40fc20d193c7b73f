#pragma once

#include <vector>

#include "database/device_group.h"
#include "database/record_table.h"

// The table class of "device_groups", created from these column definitions.
class DeviceGroups : public RecordTable<DeviceGroup> {
 public:
  DeviceGroups();

  // INSERT of the group's non-null columns (null sort and status take the defaults 0 and 1).
  SqlWrite insert(const DeviceGroup& group) const;
  std::vector<SqlWrite> insertAll(const std::vector<DeviceGroup>& groups) const;
  // UPDATE of the group's non-null columns in the row of its id.
  SqlWrite update(const DeviceGroup& group) const;
};
