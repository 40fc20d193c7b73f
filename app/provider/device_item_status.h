#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "commons/device_tree_type.h"
#include "database/device.h"

// Whether a phone may be ticked in a view, and the badge that says why not or what it is.
struct DeviceItemCheckableAttribute {
  bool checkable = true;
  std::optional<QString> label;  // none or blank: no badge
  std::optional<QColor> color;   // the badge text's colour
  std::optional<QString> icon;   // asset path of the badge's SVG icon

  DeviceItemCheckableAttribute copyWith(bool checkableValue) const {
    DeviceItemCheckableAttribute next = *this;
    next.checkable = checkableValue;
    return next;
  }

  bool operator==(const DeviceItemCheckableAttribute&) const = default;
};

namespace device_item_status {

// The badge and tickability of the phone in a tree of the given kind (unset on the device
// page). Frozen phones are never tickable; phones lent out or lent to this account are blocked
// from authorisation and transfer (view-only ones also from scheduled restarts and cloud-disk
// pushes); an own phone may be authorised or transferred only without a scheduled task and with
// at least 24 whole hours of rental left, and transferred again only 24 hours after its last
// transfer.
DeviceItemCheckableAttribute getDeviceItemCheckableAttribute(
    const Device& device, DeviceTreeType treeType = DeviceTreeType::unset);

}  // namespace device_item_status
