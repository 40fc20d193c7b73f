#pragma once

class ProviderContainer;
class QWidget;

namespace restart_tree_slot {
// The dialog tree in the schedule mode, 280 × 476, named "deviceTree".
QWidget* build(ProviderContainer& container);
}  // namespace restart_tree_slot
