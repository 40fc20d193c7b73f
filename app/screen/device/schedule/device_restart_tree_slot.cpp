/*
 * Makes an empty, named widget of fixed size without a parent, so the caller must take ownership.
 */
#include "screen/device/schedule/device_restart_tree_slot.h"

#include <QWidget>

namespace restart_tree_slot {

QWidget* build(ProviderContainer&) {
  auto* slot = new QWidget;
  slot->setObjectName(QStringLiteral("deviceTree"));
  slot->setFixedSize(280, 476);
  return slot;
}

}  // namespace restart_tree_slot
