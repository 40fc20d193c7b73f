#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "database/device.h"

class ProviderContainer;
class VarnoContextMenu;

// Moving one phone to another group, from the device menus (the tile and the list row).
namespace device_group_move {

// Under the loading overlay "正在移动云机...": asks the server to move the phone, then reloads
// the device tables. A failure shows a failure toast; the overlay always closes.
QCoro::Task<void> moveGroup(ProviderContainer* container, Device device, QString groupId);

// Adds the sub-menu "移动到分组": the groups in custom order (default group first), loaded when
// it opens, each by its name up to the first "*"; the phone's own group is disabled and marked
// "(当前组)".
void addMoveGroupMenu(VarnoContextMenu& menu, ProviderContainer& container, const Device& device);

}  // namespace device_group_move
