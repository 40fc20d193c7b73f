/*
 * Builds the device tree for the given mode, names it for lookup and pins its width.
 */
#include "screen/device/records/device_tree_slot.h"

#include "screen/device/tree/devices_tree_common.h"

QWidget* deviceTreeSlot(ProviderContainer& container, DeviceTreeType type, QWidget* parent) {
  auto* tree = new DevicesTreeCommon(container, type, parent);
  tree->setObjectName(QStringLiteral("deviceTree"));
  tree->setFixedWidth(300);
  return tree;
}
