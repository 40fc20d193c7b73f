#pragma once

#include "commons/device_tree_type.h"

class ProviderContainer;
class QWidget;

// The selectable device tree beside a form, 300 wide, in the form's mode.
QWidget* deviceTreeSlot(ProviderContainer& container, DeviceTreeType type,
                        QWidget* parent = nullptr);
