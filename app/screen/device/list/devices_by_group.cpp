/*
 * Splits a device list by group in two passes, one counting and one copying; a group without
 * phones gets no entry.
 */
#include "screen/device/list/devices_by_group.h"

DevicesByGroup DevicesByGroup::split(std::vector<Device> all) {
  // Each group's list is sized first: growing them would move every phone again.
  QHash<QString, std::size_t> counts;
  for (const Device& device : all) ++counts[device.groupId.value_or(QString())];
  QHash<QString, std::vector<Device>> split;
  split.reserve(counts.size());
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) split[it.key()].reserve(it.value());
  // Phones without a group id share the empty key. This copying must come before `all` is moved
  // away below.
  for (const Device& device : all) split[device.groupId.value_or(QString())].push_back(device);
  DevicesByGroup made;
  made.all = std::move(all);
  made.byGroup.reserve(split.size());
  for (auto it = split.begin(); it != split.end(); ++it) {
    made.byGroup.insert(it.key(),
                        std::make_shared<const std::vector<Device>>(std::move(it.value())));
  }
  return made;
}
