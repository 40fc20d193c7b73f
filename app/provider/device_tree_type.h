#pragma once

// The mode of the selectable device tree of the dialogs and pages; the operation that shows
// the tree sets it, and it decides which rows may be ticked.
enum class DeviceTreeType { unset, authorize, exchange, renewal, schedule, transfer, netdisk };
