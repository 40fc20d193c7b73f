#include "screen/device/records/device_tree_slot.h"

#include <QWidget>

QWidget* deviceTreeSlot(ProviderContainer&, DeviceTreeType, QWidget* parent) {
  auto* tree = new QWidget(parent);
  tree->setObjectName(QStringLiteral("deviceTree"));
  tree->setFixedWidth(300);
  return tree;
}
