#include "screen/device/list/devices_by_group.h"

DevicesByGroup DevicesByGroup::split(std::vector<Device> all) {
  QHash<QString, std::vector<Device>> split;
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
